# Shared by the delivery tests (sourced): failure reports, a scratch directory that is
# removed at exit, KORVIDAN's user records, and the check that a manual page renders
# cleanly.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# A step without which nothing after it can be checked.
die() {
  echo "FAIL: $*" >&2
  exit 1
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vk-delivery.XXXXXX") || die "no scratch directory"
trap 'rm -rf "$scratch"' EXIT

lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }

# le32 VALUE: the four bytes of a signed 32-bit value, least significant first.
le32() {
  local v=$(($1 & 0xFFFFFFFF))
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((v & 255)) $((v >> 8 & 255)) \
    $((v >> 16 & 255)) $((v >> 24 & 255)))"
}
# record CALL LAST_USE [BYTE_261]: a 298-byte user record, zero everywhere but its call
# sign at 0, its time of last use at 222 and the bounded byte at 261 (0 when not given).
record() {
  printf '%s' "$1"
  head -c $((222 - ${#1})) /dev/zero
  le32 "$2"
  head -c $((261 - 226)) /dev/zero
  printf "$(printf '\\%03o' "${3:-0}")"
  head -c $((298 - 262)) /dev/zero
}

# man filters pages in a seccomp sandbox, which some containers refuse; the tests read
# only their own pages.
export MAN_DISABLE_SECCOMP=1

# The sections every page has, by language of the page.
headings_fr=("NOM" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "FICHIERS" "CODAGE DES CARACTÈRES"
             "ÉTAT DE SORTIE" "DIAGNOSTICS" "EXEMPLES" "VOIR AUSSI")
headings_en=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "FILES" "CHARACTER ENCODING"
             "EXIT STATUS" "DIAGNOSTICS" "EXAMPLES" "SEE ALSO")

# check_page_renders FILE LANGUAGE PAGE: FILE (plain or gzip-compressed roff) renders
# with groff at its strictest (-ww) and with `man -l` without a single warning, within
# 80 columns, with its sections, and gives the whatis line of PAGE.
check_page_renders() {
  local file=$1 language=$2 page=$3
  local out=$scratch/rendered err=$scratch/rendered.err
  if [ ! -f "$file" ]; then
    fail "$file: no such page"
    return
  fi
  local read_source=cat
  case $file in *.gz) read_source=zcat ;; esac

  if ! "$read_source" "$file" | LC_ALL=C.UTF-8 groff -k -ww -man -Tutf8 -z 2>"$err"; then
    fail "$file: groff failed"
  fi
  if [ -s "$err" ]; then
    fail "$file: groff -ww warns: $(head -5 "$err")"
  fi

  if ! LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat \
       man --warnings=w -l "$file" >"$out" 2>"$err"; then
    fail "$file: man -l failed: $(head -5 "$err")"
    return
  fi
  if [ -s "$err" ]; then
    fail "$file: man -l warns: $(head -5 "$err")"
  fi
  local upper
  upper=$(printf '%s' "$page" | tr 'a-z' 'A-Z')
  if ! head -1 "$out" | grep -q "^$upper(1) "; then
    fail "$file: the page is not headed $upper(1): $(head -1 "$out")"
  fi
  local -n headings=headings_$language
  local heading
  for heading in "${headings[@]}"; do
    grep -qx "$heading" "$out" || fail "$file: no section $heading"
  done
  local widest
  widest=$(LC_ALL=C.UTF-8 wc -L <"$out")
  if [ "$widest" -gt 80 ]; then
    fail "$file: a rendered line is $widest columns wide"
  fi
  if ! lexgrog "$file" 2>&1 | grep -q "\"$page - "; then
    fail "$file: no whatis line for $page: $(lexgrog "$file" 2>&1)"
  fi
}
