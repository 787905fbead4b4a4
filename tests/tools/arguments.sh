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

# check STATUS WHAT COMMAND...: runs COMMAND in an empty folder.
check() {
  local want="$1" what="$2"
  shift 2
  rm -rf "$work/cwd" && mkdir "$work/cwd"
  (cd "$work/cwd" && "$@" >"$work/out" 2>"$work/err")
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit status $got, not $want"; sed 's/^/  /' "$work/err" | head -5; failed=1
  fi
  if [ -n "$(ls -A "$work/cwd")" ]; then
    echo "FAIL: $what wrote $(ls -A "$work/cwd" | head -3 | tr '\n' ' ')"; failed=1
  fi
  local shown="$work/out"
  [ "$want" -ne 0 ] && shown="$work/err"
  if ! grep -q "$(basename "$what" | cut -d' ' -f1)" "$shown"; then
    echo "FAIL: $what: no usage naming the tool"; failed=1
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
exit $failed
