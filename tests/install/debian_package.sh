#!/usr/bin/env bash
# `cpack -G DEB` gives one package that holds the programs, their links and their manual
# pages under /usr and nothing else, with its metadata and the dependencies that
# dpkg-shlibdeps finds; the packaged programs and pages work.
# Arguments: the build tree, the project version, then the programs built.
set -u -o pipefail
. "$(dirname "$0")/common.sh"

build=$1
version=$2
shift 2

# The package and CPack's staging area go to the scratch directory, not the tree.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1 || die "cpack failed: $(tail -20 "$scratch/cpack.log")"
architecture=$(dpkg --print-architecture)
deb=$scratch/package/varelko-korvidan_${version}_${architecture}.deb
[ -f "$deb" ] || die "no $deb; cpack wrote: $(ls "$scratch/package")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varelko-korvidan ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = hamradio ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
  fail "Maintainer is not a name and an address: $(field Maintainer)"
# Found by dpkg-shlibdeps from the programs: the C and C++ runtime, with versions.
depends=$(field Depends)
grep -Eq '(^|, )libc6 \(>= [^)]+\)' <<<"$depends" || fail "Depends lacks libc6: $depends"
grep -Eq '(^|, )libstdc\+\+6 \(>= [^)]+\)' <<<"$depends" || fail "Depends lacks libstdc++6: $depends"
# A one-line summary, then an English paragraph and a French one, split by " .".
description=$(field Description)
summary=$(head -1 <<<"$description")
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "bad summary line: $summary"
grep -qx ' \.' <<<"$description" || fail "the description has a single paragraph"
grep -q 'Two command-line tools' <<<"$description" || fail "the description has no English text"
grep -q 'Deux outils en ligne de commande' <<<"$description" ||
  fail "the description has no French text"
grep -q '[";]' <<<"$description" && fail "the description was mangled: $description"
dpkg-deb -I "$deb" >"$scratch/info" 2>&1 || fail "dpkg-deb -I fails: $(head -5 "$scratch/info")"

# The contents: exactly the programs, links and pages under /usr, owned by root.
dpkg-deb -c "$deb" >"$scratch/contents" || die "dpkg-deb -c fails"
expected_paths=(./usr/ ./usr/bin/ ./usr/share/ ./usr/share/man/ ./usr/share/man/fr/
                ./usr/share/man/fr/man1/ ./usr/share/man/man1/ ./usr/share/doc/
                ./usr/share/doc/varelko-korvidan/ ./usr/share/doc/varelko-korvidan/copyright)
for program in "$@"; do
  page=$(lower "$program")
  expected_paths+=("./usr/bin/$program" "./usr/bin/$page"
                   "./usr/share/man/man1/$page.1.gz" "./usr/share/man/fr/man1/$page.1.gz")
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$scratch/contents" ||
    fail "the package lacks the program /usr/bin/$program"
  grep -Eq "^lrwxrwxrwx root/root .* \./usr/bin/$page -> $program\$" "$scratch/contents" ||
    fail "the package lacks the link /usr/bin/$page -> $program"
  for manual in "./usr/share/man/man1/$page.1.gz" "./usr/share/man/fr/man1/$page.1.gz"; do
    grep -Eq "^-rw-r--r-- root/root .* ${manual//./\\.}\$" "$scratch/contents" ||
      fail "the package lacks the page $manual"
  done
done
actual=$(awk '{ print $6 }' "$scratch/contents" | sort)
wanted=$(printf '%s\n' "${expected_paths[@]}" | sort)
[ "$actual" = "$wanted" ] ||
  fail "the package holds other paths: $(diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]')"

# The licence, in Debian's machine-readable form.
grep -Eq "^-rw-r--r-- root/root .* \./usr/share/doc/varelko-korvidan/copyright\$" "$scratch/contents" ||
  fail "the copyright file is not a plain file of root's"

# What the package installs works: the programs answer and the pages render; the
# package's version is the programs' own versions joined by a plus sign.
root=$scratch/root
dpkg-deb -x "$deb" "$root" || die "dpkg-deb -x fails"
copyright=$root/usr/share/doc/varelko-korvidan/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no licence"
program_versions=()
for program in "$@"; do
  page=$(lower "$program")
  version_line=$("$root/usr/bin/$page" --version 2>&1)
  case $version_line in
    "$program "[0-9]*) program_versions+=("${version_line#"$program "}") ;;
    *) fail "the packaged $page --version printed: $version_line" ;;
  esac
  check_page_renders "$root/usr/share/man/man1/$page.1.gz" en "$page"
  check_page_renders "$root/usr/share/man/fr/man1/$page.1.gz" fr "$page"
done
joined=$(IFS=+; echo "${program_versions[*]}")
[ "$joined" = "$version" ] || fail "the package's version $version is not the programs' $joined"
finish
