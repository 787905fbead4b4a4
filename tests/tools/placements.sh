#!/usr/bin/env bash
# tools/placements.py passes a build whose results turn and move with the
# model and fails one whose results or verdict depend on where the model
# lies: the cases of tests/tools/placement-cases (a cantilever of beams
# whose section is stiffer about one axis, on a spring at its tip; a
# tripod of bars) run in every placement with this build's derbin, which
# passes; then with a derbin that scales its displacements by 1 + 1e-5
# where the model lies more than 1e5 from the origin, which must be found
# in the moved placements and not in the others (and is passed where the
# list of known differences names it), and with one that refuses a model
# whose spring matrix couples its axes by more than 1e-3 of its diagonal
# (more than its rounding), which must be found in every turned placement
# of the cantilever and nowhere else.
# derbin cannot be rebuilt here: the "derbin" of a copy of the program
# folder runs this build's derbin and plants the fault PLANTED names.
#
#   tests/tools/placements.sh SOURCE_DIR PROGRAM_FOLDER
set -u
root="$(cd "${1:?usage: tests/tools/placements.sh SOURCE_DIR PROGRAM_FOLDER}" && pwd)"
bin="${2:?usage: tests/tools/placements.sh SOURCE_DIR PROGRAM_FOLDER}"
work="$(mktemp -d /tmp/placements-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failed=0
# shellcheck source=tests/tools/listings.sh
. "$root/tests/tools/listings.sh"
py="$(python3 -c 'import sys; print(sys.executable)')" || { echo "FAIL: no python3"; exit 1; }
cases="$root/tests/tools/placement-cases"

fake="$work/fake"
mkdir "$fake"
for f in "$bin"/*; do
  case "$(basename "$f")" in calvorn | VOD.CTR) ;; *) [ -f "$f" ] && cp "$f" "$fake/" ;; esac
done
mv "$fake/derbin" "$fake/derbin-built"
cat >"$fake/derbin" <<EOF
#!$py
"""This build's derbin with the fault PLANTED names: "far" scales the
displacements of a model that lies beyond 1e5 of the origin by 1 + 1e-5,
"coupled" refuses a model whose spring matrix couples its axes by more
than 1e-3 of its diagonal."""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "VOD.CTR"), newline="") as f:
    model = f.read().split("\r\n")[0].strip('"')


def lines(ext):
    with open(model + ext) as f:
        return [ln.strip() for ln in f if ln.strip()]


planted = os.environ.get("PLANTED", "")
if planted == "coupled":
    rows = [[float(x) for x in ln.split(",")] for ln in lines(".mlt") if ln.count(",") == 5]
    if any(abs(rows[i][j]) > 1e-3 * abs(rows[i][i % 6]) for i in range(len(rows)) for j in range(3)
           if i % 6 < 3 and j != i % 6):
        os.remove(os.path.join(here, "VOD.CTR"))
        print("derbin: MECHANISM AT NODE 5, DX: A FAULT PLANTED FOR THE TEST", file=sys.stderr)
        sys.exit(1)
status = subprocess.call([os.path.join(here, "derbin-built")])
if planted == "far" and status == 0:
    tek = lines(".tek")
    nn = int(tek[0].split(",")[0])
    if max(abs(float(c)) for ln in tek[1:1 + nn] for c in ln.split(",")) > 1e5:
        with open(model + ".RVP") as f:
            head, rest = f.read().split("\n", 1)
        scaled = re.sub(r"-?[0-9.]+(E[-+][0-9]+)?", lambda m: repr(float(m.group(0)) * (1 + 1e-5)), rest)
        with open(model + ".RVP", "w") as f:
            f.write(head + "\n" + scaled)
sys.exit(status)
EOF
chmod +x "$fake/derbin"

# what | program folder | PLANTED | options | status | lines the listing shows... | !lines it must not show...
far=rewritten,turned,moved-1km,moved-10km,metres
runs=(
  "this build, every placement|$bin||--solvers=band|0|band   turned                     same|band   turned-0.1mm               within|runs: |!DIFFERS"
  "displacements scaled far from the origin|$fake|far|--solvers=band --placements=$far|1|DIFFERS: cantilever-tip-spring moved-1km band: RVP|DIFFERS: cantilever-tip-spring moved-10km band: RVP|DIFFERS: space-tripod moved-1km band: RVP|!DIFFERS: cantilever-tip-spring turned band|!DIFFERS: space-tripod metres band|!DIFFERS: cantilever-tip-spring rewritten"
  "the same, known|$fake|far|--solvers=band --placements=$far --known=$work/known|0|known     RVP|!DIFFERS:"
  "a coupled spring matrix refused|$fake|coupled|--solvers=band --placements=rewritten,turned,moved-1km,turned-0.1mm|1|DIFFERS: cantilever-tip-spring turned band: exit 1, refused \"MECHANISM AT NODE #, ?\", given exit 0|DIFFERS: cantilever-tip-spring turned-0.1mm band: exit 1|!DIFFERS: cantilever-tip-spring moved-1km|!DIFFERS: space-tripod"
)
printf '%s\n' "# planted for the test" "* moved-1km band  # the displacements scaled far away" \
  "*-tip-spring *moved-10km*  # the same" "space-tripod moved-10km" "space-tripod turned-moved-10km-metres" \
  "nothing-like-it turned # listed, not met" >"$work/known"
for n in "${!runs[@]}"; do
  IFS='|' read -r -a f <<<"${runs[$n]}"
  # shellcheck disable=SC2086
  (PLANTED="${f[2]}" "$py" "$root/tools/placements.py" -b "${f[1]}" -j 4 ${f[3]} "$cases" >"$work/said.$n" 2>&1
  echo $? >"$work/status.$n") &
done
wait
for n in "${!runs[@]}"; do
  IFS='|' read -r -a f <<<"${runs[$n]}"
  checklisting "${f[0]}" "${f[4]}" "$(cat "$work/status.$n")" "$work/said.$n" "${f[@]:5}" || failed=1
done
grep -qF "known but not met: nothing-like-it turned" "$work/said.2" ||
  { echo "FAIL: a known difference that is not met is not said"; failed=1; }
exit $failed
