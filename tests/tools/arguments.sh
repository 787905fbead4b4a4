#!/usr/bin/env bash
# Every tool of tools/ and every bench/*.py answers --help with its usage on
# standard output (exit 0) and refuses an argument it does not know (exit
# 2), writing nothing in either case; a tool that writes models into a
# folder refuses to run without one.
#
#   tests/tools/arguments.sh SOURCE_DIR
set -u
root="${1:?usage: tests/tools/arguments.sh SOURCE_DIR}"
work="$(mktemp -d /tmp/tool-arguments.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0
# The interpreter behind `python3`, found once: a version manager's shim
# takes seconds at each start, which the thirty runs below would pay each.
py="$(python3 -c 'import sys; print(sys.executable)')" || { echo "FAIL: no python3"; exit 1; }

# check STATUS WHAT COMMAND...: runs COMMAND in an empty folder of its own,
# beside the other checks (at most eight at once); what it finds wrong goes
# to its own report, read when all have ended. The checks start no more
# programs than the tool itself and its folder: at each start of a program
# a loaded machine charges more than the tool's own work.
n=0
running=0
check() {
  n=$((n + 1))
  if [ $running -ge 8 ]; then
    wait -n
    running=$((running - 1))
  fi
  (onecheck "$work/$n" "$@" >"$work/$n.report") &
  running=$((running + 1))
}
onecheck() {
  local dir="$1" want="$2" what="$3" text="" left tool shownlines=0
  shift 3
  mkdir -p "$dir/cwd"
  (cd "$dir/cwd" && exec "$@" >"$dir/out" 2>"$dir/err")
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit status $got, not $want"
    while IFS= read -r text && [ $((++shownlines)) -le 5 ]; do echo "  $text"; done <"$dir/err"
  fi
  shopt -s nullglob dotglob
  left=("$dir/cwd"/*)
  if [ ${#left[@]} -gt 0 ]; then
    echo "FAIL: $what wrote ${left[*]##*/}"
  fi
  local shown="$dir/out"
  [ "$want" -ne 0 ] && shown="$dir/err"
  tool="${what%% *}"
  IFS= read -r -d '' text <"$shown"
  if [[ "$text" != *"${tool##*/}"* ]]; then
    echo "FAIL: $what: no usage naming the tool"
  fi
}

for t in "$root"/tools/*.py "$root"/bench/*.py; do
  name="$(basename "$t")"
  [ "$name" = arguments.py ] && continue
  check 0 "$name --help" "$py" "$t" --help
  check 2 "$name --no-such-option" "$py" "$t" OUT --no-such-option
done
for name in irregularmodels.py warpedmodels.py testmodels.py standardmodels.py; do
  check 2 "$name without its folder" "$py" "$root/tools/$name"
done
check 2 "irregularmodels.py --meshes=none" "$py" "$root/tools/irregularmodels.py" OUT --meshes=none
for t in "$root"/tools/*.sh; do
  name="$(basename "$t")"
  check 0 "$name --help" bash "$t" --help
  check 2 "$name --no-such-option" bash "$t" --no-such-option
done
check 2 "compare-results.sh without its folder" bash "$root/tools/compare-results.sh"
wait
cat "$work"/*.report
cat "$work"/*.report | grep -q '^FAIL' && failed=1
exit $failed
