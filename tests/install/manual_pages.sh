#!/usr/bin/env bash
# Every manual page of the sources renders cleanly in both languages, and each page
# explains what its program shows to the operator.
# Arguments: the man/ directory of the sources, then the programs built (VARELKO ...).
set -u -o pipefail
. "$(dirname "$0")/common.sh"

man_dir=$1
shift
for program in "$@"; do
  page=$(lower "$program")
  for language in fr en; do
    check_page_renders "$man_dir/$language/$page.1" "$language" "$page"
    # mandoc's own check, at every level down to style: not one message.
    if command -v mandoc >/dev/null 2>&1; then
      lint=$(mandoc -T lint "$man_dir/$language/$page.1" 2>&1)
      [ -z "$lint" ] || fail "$man_dir/$language/$page.1: mandoc -T lint says: $(head -5 <<<"$lint")"
    else
      echo "mandoc is not installed: the pages' mandoc check is skipped"
    fi
  done
done

# crontab_entries FILE: the crontab lines that the page FILE shows in its no-fill blocks,
# as a crontab holds them: an indented line goes on the line before (the page cuts them to
# fit), the roff escapes of a blank-less text undone.
crontab_entries() {
  awk '/^\.nf/ { nf = 1; next } /^\.fi/ { nf = 0; next }
       nf && /^[A-Z]+=|^[0-9]+ [0-9]+ / { if (entry != "") print entry; entry = $0; next }
       nf && entry != "" && /^  / { sub(/^ +/, " "); entry = entry $0; next }
       { if (entry != "") print entry; entry = "" }
       END { if (entry != "") print entry }' "$1" |
    sed -e 's/\\-/-/g' -e 's/\\(aq/'\''/g' -e 's/\\('\''e/é/g' -e 's/\\e/\\/g'
}

# The legend of the report, column by column, is in both VARELKO pages, and so are the
# weekly crontab and the layout example of LOGTUK.CNF.
for language in fr en; do
  source=$man_dir/$language/varelko.1
  for column in Temps NbC X.B X.D X.T X.E X.I X.F M.K M.E M.L D.R D.E D.L Y.E Y.L Y.R Y.C; do
    grep -q "^\.B $column\$" "$source" || fail "$source: column $column is not explained"
  done
  # The crontab of the BBS's user that the page suggests is the example's crontab file,
  # its variables but MAILTO and SHELL, and its lines less the user field.
  examples=$(dirname "$man_dir")/examples
  expected=$(grep -E '^(PATH|LANG)=|^[0-9]' "$examples/varelko.cron" |
             sed -E 's/^([0-9]+ [0-9]+ [^ ]+ [^ ]+ [^ ]+) +[a-z_][a-z0-9_-]* +/\1 /')
  shown=$(crontab_entries "$source")
  [ "$shown" = "$expected" ] ||
    fail "$source: the crontab shown is not examples/varelko.cron's: $(diff <(echo "$expected") <(echo "$shown"))"
  # The example of LOGTUK.CNF that the page says is the sample directory's is that file,
  # line for line.
  sample=$(tr -d '\r' <"$examples/LOGTUK.CNF")
  shown=$(awk -v first="$(head -1 <<<"$sample")" '
            /^\.nf/ { nf = 1; n = 0; next }
            /^\.fi/ { if (nf && n && lines[1] == first) { for (i = 1; i <= n; i++) print lines[i]; exit }
                      nf = 0; next }
            nf { lines[++n] = $0 }' "$source")
  [ "$shown" = "$sample" ] ||
    fail "$source: the example of LOGTUK.CNF is not examples/LOGTUK.CNF: $(diff <(echo "$sample") <(echo "$shown"))"
  # KORVIDAN's page shows the crontab's line of korvidan --check as it is there.
  source=$man_dir/$language/korvidan.1
  shown=$(crontab_entries "$source" | grep -- '--check')
  [ -n "$shown" ] && [ "$shown" = "$(grep -- '--check' <<<"$expected")" ] ||
    fail "$source: the crontab line of korvidan --check is not examples/varelko.cron's: $shown"
done
finish
