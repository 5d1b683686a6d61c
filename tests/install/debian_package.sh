#!/usr/bin/env bash
# `cpack -G DEB` gives one package that holds the programs, their links, their manual
# pages, the changelog, the licence and the examples under /usr and nothing else, with
# its metadata and the dependencies that dpkg-shlibdeps finds; the packaged programs and
# pages work; lintian finds nothing to say, neither error nor warning.
# Arguments: the build tree, the project version, the examples/ directory, then the
# programs built.
set -u -o pipefail
. "$(dirname "$0")/common.sh"

build=$1
version=$2
examples_source=$3
shift 3

# The maintainer, given as a packager gives it; the test's own, so that the tree's may be
# anything.
maintainer='VARELKO Test Packager <packager@example.org>'
export VK_PACKAGE_MAINTAINER=$maintainer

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
[ "$(field Maintainer)" = "$maintainer" ] ||
  fail "Maintainer is not the one given in VK_PACKAGE_MAINTAINER: $(field Maintainer)"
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

# The contents: exactly the programs, links, pages and documents under /usr, owned by
# root.
dpkg-deb -c "$deb" >"$scratch/contents" || die "dpkg-deb -c fails"
doc=./usr/share/doc/varelko-korvidan
examples=(LOGTUK.CNF TUKLOG.51 varelko.cron varelko.service varelko.timer)
expected_paths=(./usr/ ./usr/bin/ ./usr/share/ ./usr/share/man/ ./usr/share/man/fr/
                ./usr/share/man/fr/man1/ ./usr/share/man/man1/ ./usr/share/doc/
                "$doc/" "$doc/copyright" "$doc/changelog.gz" "$doc/examples/")
for example in "${examples[@]}"; do
  expected_paths+=("$doc/examples/$example")
  grep -Eq "^-rw-r--r-- root/root .* ${doc//./\\.}/examples/${example//./\\.}\$" "$scratch/contents" ||
    fail "the package lacks the example $example"
done
for program in "$@"; do
  page=$(lower "$program")
  expected_paths+=("./usr/bin/$program" "./usr/bin/$page"
                   "./usr/share/man/man1/$page.1.gz" "./usr/share/man/fr/man1/$page.1.gz"
                   "./usr/share/man/man1/$program.1.gz" "./usr/share/man/fr/man1/$program.1.gz")
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$scratch/contents" ||
    fail "the package lacks the program /usr/bin/$program"
  grep -Eq "^lrwxrwxrwx root/root .* \./usr/bin/$page -> $program\$" "$scratch/contents" ||
    fail "the package lacks the link /usr/bin/$page -> $program"
  for manual in "./usr/share/man/man1/$page.1.gz" "./usr/share/man/fr/man1/$page.1.gz"; do
    grep -Eq "^-rw-r--r-- root/root .* ${manual//./\\.}\$" "$scratch/contents" ||
      fail "the package lacks the page $manual"
  done
  # The upper-case command has its page too, the same one.
  for manual in "./usr/share/man/man1/$program.1.gz" "./usr/share/man/fr/man1/$program.1.gz"; do
    grep -Eq "^lrwxrwxrwx root/root .* ${manual//./\\.} -> $page\.1\.gz\$" "$scratch/contents" ||
      fail "the package lacks the link $manual -> $page.1.gz"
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
  # man finds the page by either name, in French with -L fr, with no warning.
  for name in "$page" "$program"; do
    for language in fr:NOM C:NAME; do
      LC_ALL=C.UTF-8 MANPATH="$root/usr/share/man" MANPAGER=cat MANWIDTH=80 \
        man --warnings=w -L "${language%:*}" "$name" >"$scratch/shown" 2>"$scratch/shown.err"
      [ -s "$scratch/shown.err" ] && fail "man -L ${language%:*} $name warns: $(head -3 "$scratch/shown.err")"
      { head -1 "$scratch/shown" | grep -q "^$program(1) " && grep -qx "${language#*:}" "$scratch/shown"; } ||
        fail "man -L ${language%:*} $name shows: $(head -3 "$scratch/shown")"
    done
  done
done
joined=$(IFS=+; echo "${program_versions[*]}")
[ "$joined" = "$version" ] || fail "the package's version $version is not the programs' $joined"

# The changelog: its latest entry is of the package's version, signed by its maintainer.
zcat "$root/usr/share/doc/varelko-korvidan/changelog.gz" >"$scratch/changelog" ||
  fail "changelog.gz is not gzip"
for item in "Version=$version" "Maintainer=$maintainer" "Source=varelko-korvidan"; do
  got=$(dpkg-parsechangelog -l "$scratch/changelog" -S "${item%%=*}" 2>&1)
  [ "$got" = "${item#*=}" ] || fail "the changelog's ${item%%=*} is $got, not ${item#*=}"
done

# The examples are the sources' own.
for example in "${examples[@]}"; do
  cmp -s "$root/usr/share/doc/varelko-korvidan/examples/$example" "$examples_source/$example" ||
    fail "the packaged example $example is not examples/$example"
done

# Debian's own check, with its default profile: not one error or warning.
lintian --fail-on none "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err" ||
  fail "lintian failed: $(head -5 "$scratch/lintian.err")"
if grep -E '^[EW]: ' "$scratch/lintian" >"$scratch/lintian.tags"; then
  fail "lintian reports: $(cat "$scratch/lintian.tags")"
fi
finish
