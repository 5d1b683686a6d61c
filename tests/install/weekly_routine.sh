#!/usr/bin/env bash
# The weekly routine shipped in examples/ works as written: the crontab file's lines and
# the systemd service, run on a copy of the sample BBS directory on the Monday after its
# week, write the reports and mail (write) nothing; on a failure they write the
# program's line and the exit status on standard error. The timer starts the service
# every week; systemd-analyze accepts both units.
# Arguments: the directory of the built programs, the examples/ directory.
set -u -o pipefail
. "$(dirname "$0")/common.sh"

bin=$1
examples=$2
cron_file=$examples/varelko.cron
service=$examples/varelko.service
timer=$examples/varelko.timer

# The Monday after the sample's week (14 to 20 December 2026, ISO week 51), at the
# routine's time.
monday='2026-12-21 00:30:00'

# A fresh copy of the sample BBS directory.
new_bbs() {
  rm -rf "$scratch/bbs"
  mkdir "$scratch/bbs" && cp "$examples/LOGTUK.CNF" "$examples/TUKLOG.51" "$scratch/bbs/"
}

# run_routine WORDS...: runs a command as the routine would on that Monday, with the
# built programs first in PATH, in a clean environment plus the given variables; its
# outputs go to $scratch/out and $scratch/err, its exit status to $status.
run_routine() {
  env -i HOME="$scratch" PATH="$bin:/usr/bin:/bin" "${routine_env[@]}" \
    faketime "$monday" "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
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

reports_written() {
  local report
  for report in LOG.@ LOG.A LOG.B LOG.C LOG.T; do
    [ -s "$scratch/bbs/$report" ] || fail "$1 wrote no $report"
  done
}

# --- The crontab file: variables, then lines of five time fields, a user, a command.
routine_env=()
cron_lines=()
while IFS= read -r line; do
  case $line in
    '' | '#'*) ;;
    *=*) [[ $line =~ ^[A-Z_]+=[^[:space:]]+$ ]] || fail "crontab: not a variable: $line"
         routine_env+=("$line") ;;
    *) cron_lines+=("$line") ;;
  esac
done <"$cron_file"
[ ${#cron_lines[@]} -eq 2 ] || fail "crontab: ${#cron_lines[@]} command lines, not varelko's and korvidan's"
grep -qx 'LANG=C.UTF-8' "$cron_file" || fail "crontab: the mail is not said to be UTF-8"

# cron_command PROGRAM: sets $command to the command of the line that runs PROGRAM, as
# cron hands it to sh, in the copy of the sample.
cron_command() {
  local line minute hour day month weekday user
  command=
  for line in "${cron_lines[@]}"; do
    read -r minute hour day month weekday user command <<<"$line"
    [[ $command == *"&& $1 "* ]] || continue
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

new_bbs
run_routine /bin/sh -c "$varelko_line"
expect "the crontab's varelko" 0 ""
reports_written "the crontab's varelko"

# No log of that week: error 2, exit status 1.
new_bbs
rm "$scratch/bbs/TUKLOG.51"
run_routine /bin/sh -c "$varelko_line"
expect "the crontab's varelko without the log" 0 \
  "varelko : TUKLOG.51 : fichier ou répertoire absent
varelko : état de sortie 1"

# KORVIDAN's check: silent on a user file it would keep whole, the status on one where a
# record would go (unused since 1970), its line and the status without INF.SYS.
recent=$(date -d "$monday" +%s)
new_bbs
record Q1ABC "$((recent - 86400))" >"$scratch/bbs/INF.SYS"
run_routine /bin/sh -c "$korvidan_line"
expect "the crontab's korvidan --check on a sound INF.SYS" 0 ""
[ ! -e "$scratch/bbs/INF.NEW" ] || fail "korvidan --check wrote INF.NEW"
record Q9OLD 0 >>"$scratch/bbs/INF.SYS"
run_routine /bin/sh -c "$korvidan_line"
expect "the crontab's korvidan --check on an INF.SYS with an old record" 0 \
  "korvidan --check : état de sortie 3"
rm "$scratch/bbs/INF.SYS"
run_routine /bin/sh -c "$korvidan_line"
expect "the crontab's korvidan --check without INF.SYS" 0 \
  "korvidan : INF.SYS : fichier ou répertoire absent
korvidan --check : état de sortie 1"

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
# its Environment= lines set the variables.
exec_start=$(value "$service" ExecStart)
[[ ${exec_start//%%/} != *%* ]] || fail "the service's ExecStart has a bare %: $exec_start"
exec_start=${exec_start//%%/%}
exec_start=${exec_start//\$\$/\$}
[[ $exec_start =~ ^/bin/sh\ -c\ \'(.*)\'$ ]] || fail "the service's ExecStart is not /bin/sh -c '...'"
service_command=${BASH_REMATCH[1]}
routine_env=()
while IFS= read -r line; do routine_env+=("${line#Environment=}"); done < <(grep '^Environment=' "$service")
new_bbs
run_routine /bin/sh -c "cd \"$scratch/bbs\" && $service_command"
[ "$status" -eq 0 ] || fail "the service's command: exit status $status"
reports_written "the service's command"
[ ! -s "$scratch/err" ] || fail "the service's command wrote on standard error: $(cat "$scratch/err")"
rm "$scratch/bbs/TUKLOG.51"
run_routine /bin/sh -c "cd \"$scratch/bbs\" && $service_command"
[ "$status" -eq 1 ] || fail "the service's command without the log: exit status $status"
[ "$(cat "$scratch/err")" = "varelko : TUKLOG.51 : fichier ou répertoire absent" ] ||
  fail "the service's command without the log wrote on standard error: $(cat "$scratch/err")"
finish
