#!/usr/bin/env bash
# tools/placements.py passes a build whose results turn and move with the
# model and fails one whose results or verdict depend on where the model
# lies: the cases of tests/tools/placement-cases (a cantilever of beams
# whose section is stiffer about one axis, on a spring at its tip; a
# tripod of bars; a beam on rollers, held along Y and Z alone at one end
# and about X alone at the other, whose supports turn with it; a thin
# plate strip held along X and Y alone at its tip, free across its plane
# there, where a turned spring's single precision would reach the soft
# bending of the strip) run in every placement with this build's derbin,
# which passes; then with
# derbins planted with faults, each found where it acts and nowhere else:
#   "turned"   displacements and periods 1e-4 too large where the model
#              lies off its axes: found in the turned placements of every
#              case that lies along its axes as given (the tripod does not:
#              its bars lie off the axes as given, so the fault changes
#              nothing there);
#   "far"      displacements 1e-5 too large where the model lies more than
#              1e5 from the origin: found in the moved placements, and
#              passed where the known list names that figure up to its
#              size, not beyond it, and never for another figure (a
#              line of the list that nothing meets is said);
#   "coupled"  a refusal of a spring matrix that couples its axes by more
#              than 1e-3 of its diagonal (more than its rounding): found in
#              every turned placement of the cantilever, its probes (turned
#              as well) refused alike explaining nothing.
# The judgment itself, on runs made up for it: tests/tools/placements_judge.py.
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

"$py" "$root/tests/tools/placements_judge.py" "$root" || failed=1

fake="$work/fake"
mkdir "$fake"
for f in "$bin"/*; do
  case "$(basename "$f")" in calvorn | VOD.CTR | derbin.lock) ;; *) [ -f "$f" ] && cp "$f" "$fake/" ;; esac
done
mv "$fake/derbin" "$fake/derbin-built"
cat >"$fake/derbin" <<EOF
#!$py -SE
"""This build's derbin with the fault PLANTED names: "turned" scales the
displacements and the periods of a model off its axes (an element with
two nodes or more whose first side is along no axis) by 1 + 1e-4, "far"
those of a model that lies beyond 1e5 of the origin by 1 + 1e-5, "coupled"
refuses a model whose spring matrix couples its axes by more than 1e-3 of
its diagonal."""
import math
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


def scaled(factor):
    for ext in (".RVP", ".EIG"):
        if os.path.exists(model + ext):
            with open(model + ext) as f:
                head, rest = f.read().split("\n", 1)
            rest = re.sub(r"-?[0-9.]+(E[-+][0-9]+)?", lambda m: repr(float(m.group(0)) * factor), rest)
            with open(model + ext, "w") as f:
                f.write(head + "\n" + rest)


def offaxes(tek):
    nn, ne = (int(x) for x in tek[0].split(",")[:2])
    xyz = [[float(c) for c in ln.split(",")[:3]] for ln in tek[1:1 + nn]]
    for k in range(ne):
        nodes = [int(x) for x in tek[2 + nn + 2 * k].split(",")[:-1]]
        if len(nodes) >= 2:
            d = [b - a for a, b in zip(xyz[nodes[0] - 1], xyz[nodes[1] - 1])]
            n = math.sqrt(sum(c * c for c in d))
            if n > 0 and sum(abs(c) > 1e-6 * n for c in d) >= 2:
                return True
    return False


planted = os.environ.get("PLANTED", "")
if planted == "coupled":
    rows = [[float(x) for x in ln.split(",")] for ln in lines(".mlt") if ln.count(",") == 5]
    if any(abs(rows[i][j]) > 1e-3 * abs(rows[i][i % 6]) for i in range(len(rows)) for j in range(3)
           if i % 6 < 3 and j != i % 6):
        os.remove(os.path.join(here, "VOD.CTR"))
        print("derbin: MECHANISM AT NODE 5, DX: A FAULT PLANTED FOR THE TEST", file=sys.stderr)
        sys.exit(1)
status = subprocess.call([os.path.join(here, "derbin-built")])
if status == 0:
    tek = lines(".tek")
    nn = int(tek[0].split(",")[0])
    if planted == "far" and max(abs(float(c)) for ln in tek[1:1 + nn] for c in ln.split(",")) > 1e5:
        scaled(1 + 1e-5)
    if planted == "turned" and offaxes(tek):
        scaled(1 + 1e-4)
sys.exit(status)
EOF
chmod +x "$fake/derbin"

printf '%s\n' "# planted for the test" \
  "cantilever-tip-spring moved-* band RVP.translation 1.1e-05  # the displacements scaled far away" \
  "cantilever-tip-spring moved-* band RVP.rotation 1.1e-05  # the rotations with them" \
  "space-tripod moved-* band RVP.translation 5e-06  # smaller than the difference" \
  "beam-on-rollers moved-* band KRT.force 1.0  # another figure" \
  "nothing-like-it turned * EIG 1e-9  # listed, not met" >"$work/known"

# what | program folder | PLANTED | options | status | lines the listing shows... | !lines it must not show...
far=turned,moved-1km,moved-10km
turned=turned,moved-10km,metres,turned-0.01mm
runs=(
  "this build, every placement|$bin||--solvers=band|0|band   turned                     within|held along its axes        exit 0|runs: |!DIFFERS"
  "displacements scaled off the axes|$fake|turned|--solvers=band --placements=$turned|1|DIFFERS: cantilever-tip-spring turned band: RVP.translation|DIFFERS: beam-on-rollers turned band: RVP.translation|DIFFERS: plate-strip-tip-in-plane turned band: RVP.translation|DIFFERS: cantilever-tip-spring turned-0.01mm band: RVP.translation|!DIFFERS: cantilever-tip-spring moved|!DIFFERS: cantilever-tip-spring metres|!DIFFERS: space-tripod|!DIFFERS: beam-on-rollers moved"
  "displacements scaled far from the origin|$fake|far|--solvers=band --placements=$far|1|DIFFERS: cantilever-tip-spring moved-1km band: RVP.translation|DIFFERS: cantilever-tip-spring moved-10km band: RVP.translation|DIFFERS: space-tripod moved-1km band: RVP.translation|DIFFERS: beam-on-rollers moved-10km band: RVP.translation|cantilever-tip-spring moved-1km band RVP.translation 6.7e-06  # |!DIFFERS: cantilever-tip-spring turned band|!DIFFERS: space-tripod turned band"
  "the same, known by figure up to its size, beyond it, another figure|$fake|far|--solvers=band --placements=moved-1km,moved-10km --known=$work/known|1|known up to 1.1e-05: the displacements scaled far away|DIFFERS: space-tripod moved-1km band: RVP.translation|beyond its known 5.0e-06|DIFFERS: beam-on-rollers moved-1km band: RVP.translation|DIFFERS: beam-on-rollers moved-1km band: RVP.rotation|known but not met: nothing-like-it turned * EIG 1.0e-09|!DIFFERS: cantilever-tip-spring"
  "a coupled spring matrix refused|$fake|coupled|--solvers=band --placements=turned,moved-1km,turned-0.1mm|1|DIFFERS: cantilever-tip-spring turned band: verdict exit 1: MECHANISM AT NODE #, given exit 0|DIFFERS: cantilever-tip-spring turned-0.1mm band: verdict exit 1|!DIFFERS: cantilever-tip-spring moved-1km|!DIFFERS: space-tripod|!explained"
)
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
exit $failed
