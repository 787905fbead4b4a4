#!/usr/bin/env bash
# The README's analysis without a display, run as the README writes it: the
# commands are taken from its code blocks (the block that copies the
# example out of examples/, without the line that opens calvorn on a
# display, then the block that runs derbin), and the figures its comments
# state are checked against what the commands print:
#
#   # prints 3                   the command prints 3
#   # node 5 moves -35.03 along Z
#                                the displacement file that the command
#                                shows moves node 5 by -35.03 along Z in
#                                load case 1, to the digits shown (the
#                                minus may be typographic, the figure
#                                may have an exponent: -3.503e1)
#
# A comment that holds a figure, or says "prints" or "moves", in any other
# words ("about -35.03", "-35.03 mm", "moves -35.03 down") fails: every
# figure stated is read and checked. Every command ends with status 0,
# derbin's "exit N" is "exit 0", and
# derbin removed the control file. The round runs with a HOME of its own and
# in a copy of the source tree's examples and of the program folder (never
# the build's own: other tests run beside this one), without a display.
#
#   tests/readme/headless-round.sh SOURCE_DIR PROGRAM_FOLDER
set -u
usage="usage: tests/readme/headless-round.sh SOURCE_DIR PROGRAM_FOLDER"
root="${1:?$usage}"
bin="${2:?$usage}"
work="$(mktemp -d /tmp/readme-round.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The README's indented code blocks, one per paragraph: "N<TAB>line" with N
# the number of the block.
awk '/^    / { if (!inblock) { ++n; inblock = 1 } print n "\t" substr($0, 5); next } { inblock = 0 }' \
  "$root/README.md" >"$work/blocks"
blockof() {  # the first block with a line matching the pattern
  local n
  n="$(grep -E -m1 "^[0-9]+	.*$1" "$work/blocks" | cut -f1)"
  [ -n "$n" ] && awk -F'\t' -v n="$n" '$1 == n { print substr($0, length(n) + 2) }' "$work/blocks"
}
# The example copied out of the source tree; a line that opens calvorn on
# a model (a display) is left out.
blockof 'cp examples/' | grep -Ev 'calvorn +[^- ]' >"$work/commands"
[ -s "$work/commands" ] || { echo "FAIL: the README has no block that copies an example"; exit 1; }
headless="$(blockof '\./derbin')"
[ -n "$headless" ] || { echo "FAIL: the README has no block that runs derbin"; exit 1; }
echo "$headless" >>"$work/commands"

# The tree the commands run in, from its top folder.
mkdir -p "$work/home" "$work/tree/build"
cp -r "$root/examples" "$work/tree/"
cp -r "$bin" "$work/tree/build/bin"
rm -f "$work/tree/build/bin/VOD.CTR"

# One script, each command with its output and status kept.
{
  echo 'cd "$1" || exit 99'
  i=0
  while IFS= read -r line; do
    i=$((i + 1))
    printf '{ %s\n} >"$2/out.%d" 2>"$2/err.%d"; echo $? >"$2/rc.%d"\n' "$line" $i $i $i
  done <"$work/commands"
} >"$work/round.sh"
count=$(wc -l <"$work/commands")
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" bash "$work/round.sh" "$work/tree" "$work"

# The displacement of a node along an axis in load case 1 of a ".RVP"
# file: the first line holds the node count and the analysis type, whose
# freedoms are the values of each node's line.
displacement() {  # FILE NODE AXIS
  awk -F, -v node="$2" -v axis="D$3" '
    NR == 1 {
      split(($2 == 0) ? "DX DY DZ" : ($2 == 1) ? "DX DY" : ($2 == 2) ? "DX DY RZ" : "DX DY DZ RX RY RZ", f, " ")
      for (k in f) if (f[k] == axis) col = k
      next
    }
    NR == node + 1 && col { print $col; found = 1 }
    END { if (!found) exit 1 }' "$1"
}

# The figures the README states, each read and checked: the analysis type
# printed, a node's displacement. A figure is a sign (a typographic minus
# is a minus), digits with a decimal part or not, and an exponent or not.
figure='([-+]?)([0-9]+)(\.([0-9]+))?([eE]([-+]?[0-9]+))?'
printed=0 moved=0
derbinran=0
i=0
while IFS= read -r line; do
  i=$((i + 1))
  comment=""
  [[ "$line" =~ [[:space:]]\#[[:space:]]*(.*)$ ]] && comment="$(printf '%s' "${BASH_REMATCH[1]}" | LC_ALL=C sed 's/\xe2\x88\x92/-/g; s/[[:space:]]*$//')"
  rc="$(cat "$work/rc.$i" 2>/dev/null || echo none)"
  if [ "$rc" != 0 ]; then
    fail "\"$line\" ended with status $rc"; sed 's/^/  /' "$work/err.$i"
    continue
  fi
  if last="$(grep -E '^exit [0-9]+$' "$work/out.$i" | tail -n 1)" && [ -n "$last" ]; then
    derbinran=1
    [ "$last" = "exit 0" ] || { fail "\"$line\" printed \"$last\""; sed 's/^/  /' "$work/err.$i"; }
  fi
  if [[ "$comment" =~ ^prints\ +([^ ]+)$ ]]; then
    printed=$((printed + 1))
    want="${BASH_REMATCH[1]}"
    got="$(tr -d '\r' <"$work/out.$i" | sed -e 's/^ *//; s/ *$//')"
    [ "$got" = "$want" ] || fail "\"$line\" printed \"$got\", not $want"
  elif [[ "$comment" =~ ^node\ +([0-9]+)\ +moves\ +$figure\ +along\ +([XYZ])$ ]]; then
    moved=$((moved + 1))
    node="${BASH_REMATCH[1]}" axis="${BASH_REMATCH[8]}" digits="${#BASH_REMATCH[5]}"
    want="${BASH_REMATCH[2]}${BASH_REMATCH[3]}${BASH_REMATCH[4]}${BASH_REMATCH[6]}"
    # To the digits shown: as many decimals, of the mantissa where the
    # figure has an exponent.
    format="%.${digits}f"
    [ -n "${BASH_REMATCH[6]}" ] && format="%.${digits}e"
    if ! value="$(displacement "$work/out.$i" "$node" "$axis")"; then
      fail "\"$line\" shows no displacement of node $node along $axis"; sed 's/^/  /' "$work/out.$i" | head -5
    else
      got="$(LC_ALL=C printf "$format" "$value")" stated="$(LC_ALL=C printf "$format" "$want")"
      [ "$got" = "$stated" ] || fail "\"$line\": node $node moves $got along $axis ($value), not $stated"
    fi
  elif [[ "$comment" =~ [0-9]|prints|moves ]]; then
    fail "\"$line\" states what this test cannot read: \"$comment\" (it reads \"prints TEXT\" and \"node N moves FIGURE along X, Y or Z\", FIGURE as -35.03 or -3.503e1)"
  fi
done <"$work/commands"
[ "$i" = "$count" ] || fail "$count commands, $i checked"
[ $printed -gt 0 ] || fail "the README's block states no figure printed"
[ $moved -gt 0 ] || fail "the README's block states no displacement"
[ $derbinran = 1 ] || fail "no command printed derbin's exit status"
[ ! -e "$work/tree/build/bin/VOD.CTR" ] || fail "derbin left VOD.CTR in the program folder"
exit $failed
