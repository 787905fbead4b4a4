#!/usr/bin/env python3
"""The cost of measuring what freeing held rotations at shells' nodes
changes: derbin's static run of a model with such holds against the same
model without them, each a process of its own, in instructions (callgrind,
with --callgrind) or wall time, and peak memory.

    bench/held_shells.py [--bindir=build/bin] [--roofs=60,100] [--plate=200]
                         [--folds=80] [--callgrind]

Models (type-9 shells, analysis type 3, one load case; the static run and
the stresses):
  roof N   the Scordelis-Lo roof whole (R 25, L 50, 80 degrees, t 0.25,
           E 4.32e8, nu 0, weight 90 per area as nodal loads), N x N
           elements, ends on diaphragms; held: RZ at every node, which
           holds part of the facets' normals (measured; freeing it moves
           the roof by 0.16 %, silent);
  fold N   the cantilever 1000 x 200 x 10 of N x N / 5 elements, clamped,
           folded along its axis by a degree, a shear of 1000 in its plane
           at its tip; held: every rotation at every free node (measured,
           and warned: freeing them moves it by some 3 %);
  plate N  a steel plate 1000 x 1000 x 10 of N x N elements turned 30
           degrees about Z, DZ held on its edges, a pressure as nodal
           loads; held: RZ at every node, along the plate's normal
           (nothing measured).
Prints, per model, the held run against the free one: instructions (or
seconds) and peak memory, and their ratios, and the warnings of holds.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from testmodels import Model  # noqa: E402


def roof(n, rz):
    m = Model()
    half = math.radians(40.0)
    ids = {}
    for j in range(n + 1):
        f = -half + 2 * half * j / n
        for i in range(n + 1):
            ids[i, j] = m.node(50.0 * i / n, 25.0 * math.sin(f), 25.0 * math.cos(f))
    m.groups.append(("roof", [4.32e8, 0.0, 0.0, 0.25, 0, 0, 0, 0, 0, 0, 0, 0], None))
    load = {}
    share = 90.0 * (50.0 / n) * (25.0 * 2 * half / n) / 4
    for j in range(n):
        for i in range(n):
            c = [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]]
            m.element(9, c, 1)
            for k in c:
                load[k] = load.get(k, 0.0) + share
    for j in range(n + 1):
        for i in (0, n):
            m.constraints += [(ids[i, j], 2, 0), (ids[i, j], 3, 0)]
    m.constraints.append((ids[n // 2, n // 2], 1, 0))
    if rz:
        m.constraints += [(ids[i, j], 6, 0) for j in range(n + 1) for i in range(n + 1)]
    m.loadcases.append(("weight", 0, [1, 0, 0, 0, 1], [(k, 3, -v) for k, v in sorted(load.items())], []))
    return m


def plate(n, rz):
    m = Model()
    c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
    ids = {}
    for j in range(n + 1):
        for i in range(n + 1):
            x, y = 1000.0 * i / n, 1000.0 * j / n
            ids[i, j] = m.node(c * x - s * y, s * x + c * y, 0.0)
    m.groups.append(("plate", [210000, 0.3, 7.85e-09, 10, 0, 0, 0, 0, 0, 0, 0, 0], None))
    for j in range(n):
        for i in range(n):
            m.element(9, [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]], 1)
    for (i, j), k in ids.items():
        if i in (0, n) or j in (0, n):
            m.constraints.append((k, 3, 0))
        if rz:
            m.constraints.append((k, 6, 0))
    m.constraints += [(ids[0, 0], 1, 0), (ids[0, 0], 2, 0), (ids[n, 0], 2, 0)]
    f = 0.01 * (1000.0 / n) ** 2
    m.loadcases.append(("pressure", 0, [1, 0, 0, 0, 1], [(k, 3, -f) for k in ids.values()], []))
    return m


def fold(nx, held):
    ny = nx // 5
    m = Model()
    half = math.radians(0.5)
    ids = {}
    for j in range(ny + 1):
        y = 200.0 * j / ny - 100.0
        for i in range(nx + 1):
            ids[i, j] = m.node(1000.0 * i / nx, y * math.cos(half), abs(y) * math.sin(half))
    m.groups.append(("plate", [210000, 0.3, 7.85e-09, 10, 0, 0, 0, 0, 0, 0, 0, 0], None))
    for j in range(ny):
        for i in range(nx):
            m.element(9, [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]], 1)
    for (i, j), k in ids.items():
        m.constraints += [(k, d, 0) for d in ((1, 2, 3, 4, 5, 6) if i == 0 else (4, 5, 6) if held else ())]
    shear = [(ids[nx, j], 2, 1000.0 / ny * (0.5 if j in (0, ny) else 1.0)) for j in range(ny + 1)]
    m.loadcases.append(("shear", 0, [1, 0, 0, 0, 1], shear, []))
    return m


def run(bindir, model, work, callgrind):
    prog = os.path.join(work, "prog")
    shutil.rmtree(prog, ignore_errors=True)
    os.makedirs(prog)
    for f in os.listdir(bindir):
        p = os.path.join(bindir, f)
        if os.path.isfile(p) and f not in ("calvorn", "VOD.CTR"):
            shutil.copy(p, prog)
    folder = os.path.join(work, "model")
    shutil.rmtree(folder, ignore_errors=True)
    model.write(folder, 3)
    with open(os.path.join(prog, "VOD.CTR"), "w", newline="") as f:
        f.write('"%s"\r\n0,0,3,0,1,1,1,1\r\n' % os.path.join(folder, "model"))
    cmd = ["/usr/bin/time", "-f", "TIME %e %M"]
    if callgrind:
        cmd += ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.path.join(work, "cg.out")]
    out = subprocess.run(cmd + ["./derbin"], cwd=prog, capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                  GLIBC_TUNABLES="glibc.malloc.mmap_threshold=65536"))
    text = out.stdout + out.stderr
    secs, kb = re.findall(r"TIME (\S+) (\S+)", text)[-1]
    measure = float(secs)
    if callgrind:
        measure = float(re.findall(r"Collected : (\d+)", text)[-1])
    warned = [line for line in text.splitlines() if "SHELL" in line and "WARNING" in line]
    return measure, float(kb) / 1024, out.returncode, warned


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bindir", default="build/bin")
    ap.add_argument("--roofs", default="60,100")
    ap.add_argument("--plate", default="200")
    ap.add_argument("--folds", default="80")
    ap.add_argument("--callgrind", action="store_true")
    a = ap.parse_args()
    bindir = os.path.abspath(a.bindir)
    models = [("roof %s" % n, lambda rz, n=int(n): roof(n, rz)) for n in a.roofs.split(",") if n]
    models += [("plate %s turned" % n, lambda rz, n=int(n): plate(n, rz)) for n in a.plate.split(",") if n]
    models += [("fold %s" % n, lambda rz, n=int(n): fold(n, rz)) for n in a.folds.split(",") if n]
    unit = "instructions" if a.callgrind else "seconds"
    with tempfile.TemporaryDirectory() as work:
        for name, make in models:
            free = run(bindir, make(False), work, a.callgrind)
            held = run(bindir, make(True), work, a.callgrind)
            print("%-16s %s held %.4g free %.4g (x %.3f); peak MiB held %.0f free %.0f (x %.3f); exit %d/%d"
                  % (name, unit, held[0], free[0], held[0] / free[0], held[1], free[1], held[1] / free[1],
                     held[2], free[2]))
            for w in held[3]:
                figure = re.search(r"(ESTIMATED|FREEING .*? BY) ([0-9.]+ %|MORE THAN ANY FIGURE)", w)
                print("    warned: %s (%s)" % (figure.group(2) if figure else "?", w[:60]))


if __name__ == "__main__":
    main()
