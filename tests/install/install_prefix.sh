#!/usr/bin/env bash
# `cmake --install` into a fresh prefix gives each program with its lower-case link and
# its two manual pages, and the installed programs run on a sample BBS directory.
# Arguments: the build tree, the examples/ directory, then the programs built.
set -u -o pipefail
. "$(dirname "$0")/common.sh"

build=$1
examples=$2
shift 2
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  die "cmake --install failed: $(tail -5 "$scratch/install.log")"

for program in "$@"; do
  page=$(lower "$program")
  binary=$prefix/bin/$program
  link=$prefix/bin/$page
  if [ ! -f "$binary" ] || [ -L "$binary" ] || [ ! -x "$binary" ]; then
    fail "$binary is not an executable file"
  fi
  # A relative link, so the installed tree can be moved as a whole.
  if [ ! -L "$link" ] || [ "$(readlink "$link")" != "$program" ]; then
    fail "$link is not a link to $program"
  fi
  check_page_renders "$prefix/share/man/man1/$page.1.gz" en "$page"
  check_page_renders "$prefix/share/man/fr/man1/$page.1.gz" fr "$page"
  # man finds both pages by name: the English one in share/man, the French one in the
  # tree share/man/fr that man reads for a French locale (looked at directly, as a test
  # machine need not have that locale).
  english=$(LC_ALL=C.UTF-8 MANPAGER=cat man -M "$prefix/share/man" "$page" 2>&1)
  grep -qx 'NAME' <<<"$english" || fail "man -M $prefix/share/man $page: $(head -3 <<<"$english")"
  french=$(LC_ALL=C.UTF-8 MANPAGER=cat man -M "$prefix/share/man/fr" "$page" 2>&1)
  grep -qx 'NOM' <<<"$french" || fail "man -M $prefix/share/man/fr $page: $(head -3 <<<"$french")"
  # Through the link, as the operator types it.
  version=$("$link" --version 2>&1)
  case $version in
    "$program "[0-9]*) ;;
    *) fail "$page --version printed: $version" ;;
  esac
done

# run_in DIR STDIN PROGRAM ARGS...: runs an installed program in DIR; its standard
# output goes to $scratch/out, its exit status to $status. Standard error must stay
# empty (the sanitizers and any stray message would write there).
run_in() {
  local dir=$1 input=$2
  shift 2
  # Under the C locale the console text is the code page 437 bytes, whatever the machine's.
  (cd "$dir" && printf '%s' "$input" | env -u LC_ALL -u LC_CTYPE LANG=C "$@" >"$scratch/out" 2>"$scratch/err")
  status=$?
  if [ -s "$scratch/err" ]; then
    fail "$* wrote on standard error: $(head -5 "$scratch/err")"
  fi
}

crlf() { printf '%s\r\n' "$1"; }

# VARELKO on the sample BBS, the log named in lower case as an operator would type it.
for program in "$@"; do
  [ "$program" = VARELKO ] || continue
  bbs=$scratch/varelko-bbs
  mkdir -p "$bbs" && cp -r "$examples"/. "$bbs"/
  run_in "$bbs" "" "$prefix/bin/varelko" tuklog.51
  [ "$status" -eq 0 ] || fail "varelko tuklog.51 ended with status $status"
  # The sample's connections use the ports @, A, B and C.
  for report in LOG.@ LOG.A LOG.B LOG.C LOG.T; do
    [ -s "$bbs/$report" ] || fail "varelko wrote no $report"
  done
  [ ! -e "$bbs/LOG.D" ] || fail "varelko wrote LOG.D for a port the sample does not use"
  grep -q '^ C est fini\.' "$scratch/out" || fail "the final screen lacks \" C est fini.\""
  # Each report opens with a spacer line and its title: the BBS call sign and, for a
  # port, the port's name and label as LOGTUK.CNF gives them.
  expected=$(crlf ' '; crlf '           Livre de Bord du BBS de Q1BBS pour la totalite des ports.')
  [ "$(head -c ${#expected} "$bbs/LOG.T")" = "$expected" ] || fail "LOG.T does not begin with its title"
  expected=$(crlf ' '; crlf '           Livre de Bord du BBS de Q1BBS pour le port VHF 144.650MHz.')
  [ "$(head -c ${#expected} "$bbs/LOG.A")" = "$expected" ] || fail "LOG.A does not begin with its title"
done

# KORVIDAN on a small user file: two good records, one unused for years, one duplicate.
for program in "$@"; do
  [ "$program" = KORVIDAN ] || continue
  bbs=$scratch/korvidan-bbs
  mkdir -p "$bbs"
  recent=$(($(date +%s) - 86400))
  { record q2def "$recent" 0
    record Q1ABC "$recent" 0
    record Q9OLD 0 0
    record Q1ABC "$recent" 0; } >"$bbs/INF.SYS"
  cp "$bbs/INF.SYS" "$scratch/INF.SYS.before"
  run_in "$bbs" $'o\n' "$prefix/bin/korvidan"
  [ "$status" -eq 0 ] || fail "korvidan ended with status $status"
  # The kept records in call-sign order, each as read but for the byte at 261, which
  # lies outside 4..50 and is set to 25; the call sign keeps its small letters.
  { record Q1ABC "$recent" 25
    record q2def "$recent" 25; } >"$scratch/INF.NEW.expected"
  cmp -s "$bbs/INF.NEW" "$scratch/INF.NEW.expected" || fail "INF.NEW is not the two kept records"
  cmp -s "$bbs/INF.SYS" "$scratch/INF.SYS.before" || fail "korvidan changed INF.SYS"
  entries=$(cd "$bbs" && ls -A | tr '\n' ' ')
  [ "$entries" = "INF.NEW INF.SYS " ] || fail "korvidan left these files: $entries"
  # The summary, in code page 437 bytes: 0x82 is e acute.
  # The carriage return that ends the rewrite's progress line may come first.
  cr=$(printf '\r')
  LC_ALL=C grep -q "^$cr\{0,1\}2 indicatifs ins$(printf '\202')r$(printf '\202')s" "$scratch/out" ||
    fail "korvidan's summary lacks \"2 indicatifs ins\\x82r\\x82s\""
  LC_ALL=C grep -q "^2 indicatifs rejet$(printf '\202')s" "$scratch/out" ||
    fail "korvidan's summary lacks \"2 indicatifs rejet\\x82s\""
  # The manual pages' example of a run without dialogue, typed as the page shows it under
  # a UTF-8 locale, gives readable UTF-8 text.
  man_dir=$(dirname "$examples")/man
  for language in fr en; do
    example=$(awk '/^\.nf/ { nf = 1; next } /^\.fi/ { nf = 0; next } nf && /^printf .*korvidan/' \
                "$man_dir/$language/korvidan.1" | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g')
    [ -n "$example" ] || { fail "$language/korvidan.1 shows no run without dialogue"; continue; }
    shown=$(cd "$bbs" && env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 PATH="$prefix/bin:$PATH" sh -c "$example" 2>&1)
    grep -q '^Insère <Q1ABC>' <<<"$shown" ||
      fail "$language/korvidan.1: \"$example\" under a UTF-8 locale shows: $(head -3 <<<"$shown")"
  done
done

# What the guide says of this install: the sample directory and the weekly routine in
# share/doc/varelko-korvidan/examples, and `xargs rm < build/install_manifest.txt` takes
# away every file the install put in place.
for name in LOGTUK.CNF TUKLOG.51 varelko.cron varelko.service varelko.timer; do
  cmp -s "$examples/$name" "$prefix/share/doc/varelko-korvidan/examples/$name" ||
    fail "the install has no share/doc/varelko-korvidan/examples/$name as in examples/"
done
xargs rm <"$build/install_manifest.txt" || fail "xargs rm < install_manifest.txt failed"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "removing the install's manifest left: $(head -5 <<<"$left")"
finish
