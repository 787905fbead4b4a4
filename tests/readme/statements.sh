#!/usr/bin/env bash
# The README's round (tests/readme/headless-round.sh) reads every figure
# the README's comments state, or fails: it runs on a README of the
# README's two blocks that shows the displacement file once for each
# spelling of the displacement below, and on one of the spellings it
# reads right alone. The cantilever's node 5 moves -35.03 along Z (as the
# README says it, which the round on the README itself reads): right in
# the other spellings the round reads, -35.04 wrong in each; what it
# cannot read (a word before the figure, a unit after it) fails even where
# the figure is right.
#
#   tests/readme/statements.sh SOURCE_DIR PROGRAM_FOLDER
set -u
usage="usage: tests/readme/statements.sh SOURCE_DIR PROGRAM_FOLDER"
root="${1:?$usage}"
bin="${2:?$usage}"
work="$(mktemp -d /tmp/readme-statements.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0

# stated | what the round says of it (none: nothing, it is right)
cases=(
  "node 5 moves −35.03 along Z|"
  "node 5 moves -3.503e1 along Z|"
  "node 5 moves −35.04 along Z|, not -35.04"
  "node 5 moves −3.504e1 along Z|, not -3.504e+01"
  "node 5 moves about −35.04 along Z|states what this test cannot read: \"node 5 moves about -35.04 along Z\""
  "node 5 moves -35.04 mm along Z|states what this test cannot read: \"node 5 moves -35.04 mm along Z\""
  "node 5 moves about −35.03 along Z|states what this test cannot read: \"node 5 moves about -35.03 along Z\""
)

# A source tree whose README shows the displacement file with each comment
# of the arguments.
readme() {  # NAME COMMENT...
  local dir="$work/$1" comment
  shift
  mkdir -p "$dir/source"
  cp -r "$root/examples" "$dir/source/"
  {
    printf '%s\n' "# The README's round" "" \
      "    mkdir -p ~/fea && cp examples/cantilever.* ~/fea/" \
      "    build/bin/calvorn ~/fea/cantilever.tek" "" "Without a display:" "" \
      "    cd build/bin" \
      "    ./calvorn --analysis-type ~/fea/cantilever.tek      # prints 3" \
      "    printf '\"%s\"\\r\\n0,1,3,0,1,1,1,1\\r\\n' ~/fea/cantilever > VOD.CTR" \
      "    QT_QPA_PLATFORM=offscreen ./derbin; echo \"exit \$?\""
    for comment in "$@"; do printf '    cat ~/fea/cantilever.RVP    # %s\n' "$comment"; done
  } >"$dir/source/README.md"
}
round() {  # NAME
  bash "$root/tests/readme/headless-round.sh" "$work/$1/source" "$bin" >"$work/$1/said" 2>&1
  echo $? >"$work/$1/status"
}

all=() right=()
for c in "${cases[@]}"; do
  IFS='|' read -r stated shown <<<"$c"
  all+=("$stated")
  [ -n "$shown" ] || right+=("$stated")
done
readme all "${all[@]}"
readme right "${right[@]}"
round all &
round right &
wait

if [ "$(cat "$work/right/status")" != 0 ]; then
  echo "FAIL: the spellings read right fail the round"; sed 's/^/  /' "$work/right/said"; failed=1
fi
if [ "$(cat "$work/all/status")" != 1 ]; then
  echo "FAIL: the round passes the spellings it cannot read or finds wrong"; sed 's/^/  /' "$work/all/said"; failed=1
fi
for c in "${cases[@]}"; do
  IFS='|' read -r stated shown <<<"$c"
  says="$(grep -F -- "# $stated\"" "$work/all/said")"
  if [ -z "$shown" ] && [ -n "$says" ]; then
    echo "FAIL: \"# $stated\" is right, but the round says:"; echo "  $says"; failed=1
  elif [ -n "$shown" ] && ! grep -qF -- "$shown" <<<"$says"; then
    echo "FAIL: \"# $stated\": the round does not say \"$shown\""; sed 's/^/  /' "$work/all/said"; failed=1
  fi
done
exit $failed
