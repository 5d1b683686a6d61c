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
  done
done

# The legend of the report, column by column, is in both VARELKO pages, and so are the
# weekly cron line and the layout example of LOGTUK.CNF.
for language in fr en; do
  source=$man_dir/$language/varelko.1
  for column in Temps NbC X.B X.D X.T X.E X.I X.F M.K M.E M.L D.R D.E D.L Y.E Y.L Y.R Y.C; do
    grep -q "^\.B $column\$" "$source" || fail "$source: column $column is not explained"
  done
  grep -q '^30 0 \* \* 1 ' "$source" || fail "$source: no weekly cron line"
  grep -q '^VHF,144.650 MHz$' "$source" || fail "$source: no example of LOGTUK.CNF"
done
finish
