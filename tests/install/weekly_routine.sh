#!/usr/bin/env bash
# The weekly routine shipped in examples/ works as written, from either install: the
# crontab file's lines and the systemd service's command, run as cron and systemd run them
# (a clean environment: their PATH and their variables alone) on a copy of the sample BBS
# directory on the Monday after its week, from a `cmake --install` into /usr/local and
# from the Debian package (/usr/bin). A good week mails (writes) nothing and stores the
# week in the history; a failure mails the program's French line and the exit status.
# KORVIDAN's line mails --check's lines when, and only when, its status is not 0. The
# timer starts the service every week; systemd-analyze accepts both units.
# Arguments: the build tree, the examples/ directory, KORVIDAN's messages header.
set -u -o pipefail
. "$(dirname "$0")/common.sh"

build=$1
examples=$2
korvidan_messages=$3
cron_file=$examples/varelko.cron
service=$examples/varelko.service
timer=$examples/varelko.timer

# The Monday after the sample's week (14 to 20 December 2026, ISO week 51), at the
# routine's time.
monday='2026-12-21 00:30:00'

# --- The two installs, each in a root of its own: the programs at <root>/usr/local/bin
# and at <root>/usr/bin, where an operator's machine has them.
# cmake --install takes DESTDIR from the environment only.
DESTDIR=$scratch/installed cmake --install "$build" --prefix /usr/local \
  >"$scratch/install.log" 2>&1 || die "cmake --install failed: $(tail -5 "$scratch/install.log")"
[ -x "$scratch/installed/usr/local/bin/varelko" ] || die "cmake --install put no varelko in /usr/local/bin"
VK_PACKAGE_MAINTAINER='VARELKO Test Packager <packager@example.org>' \
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
  >"$scratch/cpack.log" 2>&1 || die "cpack failed: $(tail -20 "$scratch/cpack.log")"
deb=$(ls "$scratch"/package/varelko-korvidan_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || die "cpack made no package"
dpkg-deb -x "$deb" "$scratch/packaged" || die "dpkg-deb -x fails"
[ -x "$scratch/packaged/usr/bin/varelko" ] || die "the package puts no varelko in /usr/bin"
installs=("cmake --install:$scratch/installed" "the package:$scratch/packaged")

# A fresh copy of the sample BBS directory. Its log is modified now, which faketime shows
# the run as that Monday: the week's year is 2026, whatever the day the test runs.
new_bbs() {
  rm -rf "$scratch/bbs"
  mkdir "$scratch/bbs" && cp "$examples/LOGTUK.CNF" "$examples/TUKLOG.51" "$scratch/bbs/"
}

# rooted PATH: the directories of PATH, each inside the install's root $root, then the
# system's /usr/bin and /bin for what the command line itself calls (sh, date). A program
# is found only where the PATH given would find it on the operator's machine.
rooted() {
  local entry result=
  local IFS=:
  for entry in $1; do result+="$root$entry:"; done
  printf '%s' "${result}/usr/bin:/bin"
}

# run_routine PATH VARIABLES... -- COMMAND: runs COMMAND with /bin/sh as cron and systemd
# do, on that Monday, in a clean environment holding only HOME, the rooted PATH and the
# given variables; its outputs go to $scratch/out and $scratch/err, its exit status to
# $status.
run_routine() {
  local path=$1
  shift
  local variables=()
  while [ "$1" != -- ]; do variables+=("$1"); shift; done
  shift
  env -i HOME="$scratch" "${variables[@]}" PATH="$(rooted "$path")" \
    faketime "$monday" /bin/sh -c "$1" </dev/null >"$scratch/out" 2>"$scratch/err"
  status=$?
}

# expect WHAT STATUS STDERR: the last run ended with STATUS, wrote nothing on standard
# output and exactly STDERR (lines joined by \n) on standard error.
expect() {
  local what=$1 want_status=$2 want_err=$3
  [ "$status" -eq "$want_status" ] || fail "$what: exit status $status, not $want_status"
  [ ! -s "$scratch/out" ] || fail "$what wrote on standard output: $(head -3 "$scratch/out")"
  local err
  err=$(cat "$scratch/err")
  [ "$err" = "$want_err" ] || fail "$what wrote on standard error: $err"
}

# week_written WHAT: the reports, the page, the data and the history of the sample's week.
week_written() {
  local file
  for file in LOG.@ LOG.A LOG.B LOG.C LOG.T LOG.html LOG.json historique/2026-12-14.json \
              historique/2026-12-14.html historique/index.html historique/semaines.csv; do
    [ -s "$scratch/bbs/$file" ] || fail "$1 wrote no $file"
  done
}

# --- The crontab file: variables, then lines of five time fields, a user, a command.
cron_env=()
cron_path=/usr/bin:/bin  # cron's own, unless the file sets one
cron_lines=()
while IFS= read -r line; do
  case $line in
    '' | '#'*) ;;
    [0-9*@]*) cron_lines+=("$line") ;;
    PATH=*) cron_path=${line#PATH=} ;;
    *=*) [[ $line =~ ^[A-Z_]+=[^[:space:]]+$ ]] || fail "crontab: not a variable: $line"
         cron_env+=("$line") ;;
    *) fail "crontab: neither a variable nor a command line: $line" ;;
  esac
done <"$cron_file"
[ ${#cron_lines[@]} -eq 2 ] || fail "crontab: ${#cron_lines[@]} command lines, not varelko's and korvidan's"
grep -qx 'LANG=C.UTF-8' "$cron_file" || fail "crontab: the mail is not said to be UTF-8"
grep -qx 'SHELL=/bin/sh' "$cron_file" || fail "crontab: the command lines are not for /bin/sh"
for directory in /usr/local/bin /usr/bin; do
  [[ :$cron_path: == *:$directory:* ]] || fail "crontab: its PATH $cron_path lacks $directory"
done

# cron_command PROGRAM: sets $command to the command of the line that runs PROGRAM, as
# cron hands it to sh, in the copy of the sample.
cron_command() {
  local line minute hour day month weekday user
  command=
  for line in "${cron_lines[@]}"; do
    read -r minute hour day month weekday user command <<<"$line"
    [[ $command =~ (^|[ \(])$1\  ]] || continue
    # Weekly: one day of the week, every day of the month and every month.
    [[ $minute =~ ^[0-9]+$ && $hour =~ ^[0-9]+$ && $day == '*' && $month == '*' &&
       $weekday =~ ^[0-7]$ ]] || fail "crontab: $1 is not run once a week: $line"
    [[ $user =~ ^[a-z_][a-z0-9_-]*$ ]] || fail "crontab: no user for $1: $line"
    # cron turns \% into % and a bare % into a line end: the file must have only \%.
    [[ ${command//\\%/} != *%* ]] || fail "crontab: a bare % in: $command"
    command=${command//\\%/%}
    # The BBS directory of the example becomes the copy of the sample.
    [[ $command =~ ^cd\ (/[^ ]+)\ \&\&\  ]] || fail "crontab: $1 does not run in the BBS's directory"
    command=${command/"${BASH_REMATCH[1]}"/$scratch/bbs}
    return
  done
  fail "crontab: no line runs $1"
}
cron_command varelko
varelko_line=$command
cron_command korvidan
korvidan_line=$command

# The KORVIDAN line's mail of the rejected records needs korvidan --check to list only the
# records a cleaning would reject, and a cut record at the end: until that is in
# KORVIDAN (branch korv), its --check lists every record and those two cases are skipped.
check_lists_rejections=false
grep -q 'fiche incompl' "$korvidan_messages" && check_lists_rejections=true
skipped=

# mail_is WHAT STATUS LINES...: the last run of KORVIDAN's line mailed (wrote on standard
# error) the given lines, in that order among others, no record that a cleaning keeps,
# and last the exit status.
mail_is() {
  local what=$1 want=$2
  shift 2
  expect_mail_status "$what" "$want"
  local mail wanted
  mail=$(cat "$scratch/err")
  for wanted in "$@"; do
    grep -qxF -- "$wanted" <<<"$mail" || fail "$what: the mail lacks \"$wanted\": $mail"
  done
  ! grep -q '^Insère' <<<"$mail" || fail "$what: the mail lists a record kept: $mail"
}
expect_mail_status() {
  [ "$status" -eq 0 ] || fail "$1: the crontab line ended with status $status"
  [ ! -s "$scratch/out" ] || fail "$1 wrote on standard output: $(head -3 "$scratch/out")"
  local last
  last=$(tail -1 "$scratch/err")
  [ "$last" = "korvidan --check : état de sortie $2" ] || fail "$1: the mail ends with: $last"
}

recent=$(date -d "$monday" +%s)
for install in "${installs[@]}"; do
  how=${install%%:*}
  root=${install#*:}

  # VARELKO: a good week mails nothing and is stored; without its log, the French line
  # and the status.
  new_bbs
  run_routine "$cron_path" "${cron_env[@]}" -- "$varelko_line"
  expect "the crontab's varelko ($how)" 0 ""
  week_written "the crontab's varelko ($how)"
  new_bbs
  rm "$scratch/bbs/TUKLOG.51"
  run_routine "$cron_path" "${cron_env[@]}" -- "$varelko_line"
  expect "the crontab's varelko without the log ($how)" 0 \
    "varelko : TUKLOG.51 : fichier ou répertoire absent
varelko : état de sortie 1"

  # KORVIDAN: silent on a user file it would keep whole; without INF.SYS, its lines and
  # the status.
  new_bbs
  record Q1ABC "$((recent - 86400))" >"$scratch/bbs/INF.SYS"
  run_routine "$cron_path" "${cron_env[@]}" -- "$korvidan_line"
  expect "the crontab's korvidan --check on a sound INF.SYS ($how)" 0 ""
  [ ! -e "$scratch/bbs/INF.NEW" ] || fail "korvidan --check wrote INF.NEW ($how)"
  mv "$scratch/bbs/INF.SYS" "$scratch/INF.SYS.sound"
  run_routine "$cron_path" "${cron_env[@]}" -- "$korvidan_line"
  mail_is "the crontab's korvidan --check without INF.SYS ($how)" 1 \
    "Erreur ouverture INF.SYS en lecture" "korvidan : INF.SYS : fichier ou répertoire absent"
  if $check_lists_rejections; then
    # A record unused since 1970: its line, the summary, the status.
    { cat "$scratch/INF.SYS.sound"; record Q9OLD 0; } >"$scratch/bbs/INF.SYS"
    run_routine "$cron_path" "${cron_env[@]}" -- "$korvidan_line"
    mail_is "the crontab's korvidan --check on an old record ($how)" 3 \
      "rejète <Q9OLD> : Indicatif inusité" "1 indicatifs insérés" "1 indicatifs rejetés"
    # A file cut inside its second record: the part record named, the summary, the status.
    { cat "$scratch/INF.SYS.sound"; record Q2DEF "$recent" | head -c 106; } >"$scratch/bbs/INF.SYS"
    run_routine "$cron_path" "${cron_env[@]}" -- "$korvidan_line"
    mail_is "the crontab's korvidan --check on a cut INF.SYS ($how)" 3 \
      "fiche incomplète de 106 octets à la fin de INF.SYS" "1 indicatifs insérés" \
      "0 indicatifs rejetés"
  else
    skipped="the KORVIDAN line's mail of rejected records and of a cut INF.SYS waits for korvidan --check listing only them (branch korv)"
  fi
done

# Without its PATH, under cron's own, the crontab finds no program of `cmake --install`:
# the mail says so. (Only where this machine has no varelko of its own in /usr/bin.)
if [ ! -e /usr/bin/varelko ] && [ ! -e /bin/varelko ]; then
  root=$scratch/installed
  new_bbs
  run_routine /usr/bin:/bin "${cron_env[@]}" -- "$varelko_line"
  [ "$(tail -1 "$scratch/err")" = "varelko : état de sortie 127" ] ||
    fail "under cron's own PATH the crontab's varelko of cmake --install mailed: $(cat "$scratch/err")"
fi

# --- The systemd units.
value() {  # value FILE KEY: the value of the one line KEY=... of FILE
  [ "$(grep -cE "^$2=" "$1")" -eq 1 ] || { fail "$1: not one $2= line"; return; }
  local found
  found=$(grep -E "^$2=" "$1")
  printf '%s' "${found#*=}"
}
for key in Unit WantedBy OnCalendar; do value "$timer" $key >/dev/null; done
for key in Type User WorkingDirectory ExecStart; do value "$service" $key >/dev/null; done
[ "$(value "$timer" Unit)" = "$(basename "$service")" ] || fail "the timer starts another unit"
[ "$(value "$timer" WantedBy)" = timers.target ] || fail "the timer is not enabled with the timers"
[ "$(value "$service" Type)" = oneshot ] || fail "the service is not a oneshot"
user=$(value "$service" User)
[[ $user =~ ^[a-z_][a-z0-9_-]*$ ]] || fail "the service names no user: $user"
directory=$(value "$service" WorkingDirectory)
[[ $directory == /* ]] || fail "the service's WorkingDirectory is not a directory: $directory"

# Every Monday at the same time: the next three starts after a Sunday are 7 days apart.
calendar=$(value "$timer" OnCalendar)
starts=$(TZ=UTC faketime '2026-12-20 12:00:00' systemd-analyze calendar --iterations=3 "$calendar" 2>&1 |
         sed -nE 's/^ *(Next elapse|Iter\. #[0-9]+): (.*)$/\2/p')
expected_starts="Mon 2026-12-21 00:30:00 UTC
Mon 2026-12-28 00:30:00 UTC
Mon 2027-01-04 00:30:00 UTC"
[ "$starts" = "$expected_starts" ] ||
  fail "the timer's $calendar starts: $starts"

mkdir "$scratch/units" && cp "$service" "$timer" "$scratch/units/"
if ! (cd "$scratch/units" && systemd-analyze verify --man=no ./*.service ./*.timer) \
     >"$scratch/verify" 2>&1; then
  fail "systemd-analyze verify: $(head -5 "$scratch/verify")"
fi

# The service's command, as systemd runs it: $$ is a dollar sign, %% a per cent sign;
# its Environment= lines set the variables, PATH among them.
exec_start=$(value "$service" ExecStart)
[[ ${exec_start//%%/} != *%* ]] || fail "the service's ExecStart has a bare %: $exec_start"
exec_start=${exec_start//%%/%}
exec_start=${exec_start//\$\$/\$}
[[ $exec_start =~ ^/bin/sh\ -c\ \'(.*)\'$ ]] || fail "the service's ExecStart is not /bin/sh -c '...'"
service_command=${BASH_REMATCH[1]}
service_env=()
service_path=
while IFS= read -r line; do
  line=${line#Environment=}
  case $line in
    PATH=*) service_path=${line#PATH=} ;;
    *) service_env+=("$line") ;;
  esac
done < <(grep '^Environment=' "$service")
for directory in /usr/local/bin /usr/bin; do
  [[ :$service_path: == *:$directory:* ]] || fail "the service's PATH $service_path lacks $directory"
done
for install in "${installs[@]}"; do
  how=${install%%:*}
  root=${install#*:}
  new_bbs
  run_routine "$service_path" "${service_env[@]}" -- "cd \"$scratch/bbs\" && $service_command"
  [ "$status" -eq 0 ] || fail "the service's command ($how): exit status $status"
  week_written "the service's command ($how)"
  [ ! -s "$scratch/err" ] || fail "the service's command ($how) wrote on standard error: $(cat "$scratch/err")"
  new_bbs
  rm "$scratch/bbs/TUKLOG.51"
  run_routine "$service_path" "${service_env[@]}" -- "cd \"$scratch/bbs\" && $service_command"
  [ "$status" -eq 1 ] || fail "the service's command without the log ($how): exit status $status"
  [ "$(cat "$scratch/err")" = "varelko : TUKLOG.51 : fichier ou répertoire absent" ] ||
    fail "the service's command without the log ($how) wrote on standard error: $(cat "$scratch/err")"
done

if [ -n "$skipped" ] && [ "$failures" -eq 0 ]; then
  echo "SKIP: $skipped"
  exit 77
fi
finish
