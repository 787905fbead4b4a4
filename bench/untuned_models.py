#!/usr/bin/env python3
"""Writes fourteen small solver cases that tools/placements.py was never
tuned to, each a folder with a model file set (base name "model") and its
run flags in "flags", as in a folder of solver cases:

    bench/untuned_models.py OUTDIR
    tools/placements.py -b build/bin OUTDIR

trusses, frames, a plate, a curved shell, membranes held across their
plane, springs turned in full digits and to six, supports along one axis,
in millimetres and in metres, static runs and frequency runs. Every one is
a sound model: its results turn and move with it, so the tool must pass
each placement, and a derbin planted to be wrong when turned or far from
the origin must fail it (tests/tools/placements.sh plants such faults).
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from arguments import parser  # noqa: E402
from testmodels import Model  # noqa: E402

STATIC = "0,1,%d,0,1,1,1,1"
MODES = "1,1,%d,0,1,0,0,0"


def steel(area, it=0.0, iy=0.0, iz=0.0, wy=0.0, wz=0.0, wt=0.0, metres=False):
    """A steel section in N and mm (or N and m)."""
    if metres:
        return [2.1e11, 0.3, 7850, area, 0, 0, it, wt, iy, wy, iz, wz]
    return [210000, 0.3, 7.85e-09, area, 0, 0, it, wt, iy, wy, iz, wz]


def box(b, metres=False):
    """A square solid section of side b."""
    i = b ** 4 / 12
    return steel(b * b, 0.141 * b ** 4, i, i / (b / 2), i, i / (b / 2), 0.208 * b ** 3, metres)


def turned(axis, degrees):
    a = [c / math.sqrt(sum(x * x for x in axis)) for c in axis]
    t = math.radians(degrees)
    c, s = math.cos(t), math.sin(t)
    x, y, z = a
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
            [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
            [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]


def springmatrix(diag, r, digits=None):
    """diag(k) turned by r, as a 6 x 6 group matrix (translations)."""
    k = [[sum(r[i][m] * diag[m] * r[j][m] for m in range(3)) for j in range(3)] for i in range(3)]
    out = [[0.0] * 6 for _ in range(6)]
    for i in range(3):
        for j in range(3):
            v = k[i][j]
            out[i][j] = float("%.*g" % (digits, v)) if digits else v
    return out


def static(m, name, nodal, elem=()):
    m.loadcases.append((name, 0, [1, 0, 0, 0, 1], list(nodal), list(elem)))


def tower():
    """A space truss tower of three storeys on four pinned feet, mm:
    a wind load and a load off its axis at the top."""
    m = Model()
    m.groups.append(("legs", steel(800), None))
    m.groups.append(("braces", steel(300), None))
    lvl = []
    for k in range(4):
        w = 2000 - 300 * k
        lvl.append([m.node(sx * w / 2, sy * w / 2, 3000 * k) for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))])
    for k in range(3):
        for i in range(4):
            a, b = lvl[k][i], lvl[k][(i + 1) % 4]
            m.element(1, [a, lvl[k + 1][i]], 1)
            m.element(1, [lvl[k + 1][i], lvl[k + 1][(i + 1) % 4]], 2)
            m.element(1, [a, lvl[k + 1][(i + 1) % 4]], 2)
    m.element(1, [lvl[3][0], lvl[3][2]], 2)
    for n in lvl[0]:
        m.constraints += [(n, d, 0) for d in (1, 2, 3)]
    static(m, "wind", [(n, 1, 1500.0) for n in lvl[3]] + [(lvl[3][1], 3, -20000.0), (lvl[3][2], 2, 700.0)])
    m.text = "Space truss tower, three storeys, pinned feet."
    return m, STATIC % 0


def warren(metres):
    """A plane Warren truss of six panels on a pin and a roller (DY alone),
    in its plane (analysis type 1), in mm or in metres."""
    s = 1e-3 if metres else 1.0
    m = Model()
    m.groups.append(("chords", steel(2000 * s * s, metres=metres), None))
    m.groups.append(("diagonals", steel(900 * s * s, metres=metres), None))
    low = [m.node(2500 * i * s, 0, 0) for i in range(7)]
    top = [m.node((2500 * i + 1250) * s, 2200 * s, 0) for i in range(6)]
    for i in range(6):
        m.element(1, [low[i], low[i + 1]], 1)
        m.element(1, [low[i], top[i]], 2)
        m.element(1, [top[i], low[i + 1]], 2)
        if i < 5:
            m.element(1, [top[i], top[i + 1]], 1)
    m.constraints += [(low[0], 1, 0), (low[0], 2, 0), (low[6], 2, 0)]
    static(m, "roof", [(n, 2, -12000.0) for n in top] + [(top[0], 1, 3000.0)])
    m.text = "Plane Warren truss, six panels, pin and roller%s." % (", metres" if metres else "")
    return m, STATIC % 1


def portal():
    """A plane frame (analysis type 2) in metres: a portal with a pitched
    roof, fixed feet, a side load and a load on the rafters."""
    m = Model()
    m.groups.append(("columns", steel(5.38e-3, iz=8.36e-5, wz=5.57e-4, metres=True), None))
    m.groups.append(("rafters", steel(3.91e-3, iz=3.69e-5, wz=3.07e-4, metres=True), None))
    a, b, c, d, e = (m.node(0, 0, 0), m.node(0, 5, 0), m.node(6, 6.2, 0), m.node(12, 5, 0), m.node(12, 0, 0))
    for n1, n2, g in ((a, b, 1), (b, c, 2), (c, d, 2), (d, e, 1)):
        m.element(7, [n1, n2], g)
    m.constraints += [(n, f, 0) for n in (a, e) for f in (1, 2, 6)]
    static(m, "wind and snow", [(b, 1, 8000.0), (c, 2, -30000.0), (d, 2, -15000.0)], [(2, 2, -2000.0)])
    m.text = "Pitched portal frame in its plane, metres, fixed feet."
    return m, STATIC % 2


def spaceframe():
    """A space frame of two bays by one, two storeys, fixed feet, mm."""
    m = Model()
    m.groups.append(("columns", box(200), None))
    m.groups.append(("beams", box(160), None))
    ids = {}
    for k in range(3):
        for j in range(2):
            for i in range(3):
                ids[i, j, k] = m.node(4000 * i, 5000 * j, 3500 * k)
    for k in range(2):
        for j in range(2):
            for i in range(3):
                m.element(7, [ids[i, j, k], ids[i, j, k + 1]], 1, 0.0)
    for k in (1, 2):
        for j in range(2):
            for i in range(2):
                m.element(7, [ids[i, j, k], ids[i + 1, j, k]], 2, 0.0)
        for i in range(3):
            m.element(7, [ids[i, 0, k], ids[i, 1, k]], 2, 0.0)
    for j in range(2):
        for i in range(3):
            m.constraints += [(ids[i, j, 0], f, 0) for f in range(1, 7)]
    static(m, "sway", [(ids[0, 0, 2], 1, 5000.0), (ids[2, 1, 1], 2, -3000.0), (ids[1, 0, 2], 3, -20000.0)],
           [(e, 3, -5.0) for e in range(13, len(m.elements) + 1)])
    m.text = "Space frame, two bays by one, two storeys, fixed feet."
    return m, STATIC % 3


def spaceframe_modes():
    m, _ = spaceframe()
    m.loadcases = []
    m.loadcases.append(("none", 0, [1, 0, 0, 0, 1], [], []))
    m.text = "Space frame, two bays by one, two storeys: its modes."
    return m, MODES % 3


def rollerbeam():
    """A continuous beam of three spans on supports along one axis (DZ at
    every support, DY and RX at one end alone, DX at the middle), mm, a
    load across it and along it."""
    m = Model()
    m.groups.append(("beam", steel(3000, it=2.0e6, iy=2.5e7, wy=2.5e5, iz=8e6, wz=1.0e5, wt=4.0e4), None))
    ns = [m.node(1000 * i, 0, 0) for i in range(13)]
    for i in range(12):
        m.element(7, [ns[i], ns[i + 1]], 1, 0.0)
    m.constraints += [(ns[i], 3, 0) for i in (0, 4, 8, 12)]
    m.constraints += [(ns[0], 2, 0), (ns[0], 4, 0), (ns[12], 2, 0), (ns[6], 1, 0)]
    static(m, "traffic", [(ns[2], 3, -10000.0), (ns[6], 2, 500.0), (ns[10], 3, -4000.0)],
           [(e, 3, -2.0) for e in range(5, 9)])
    m.text = "Continuous beam of three spans on supports along one axis."
    return m, STATIC % 3


def plate():
    """A square plate of shell type 9, 8 x 8, simply supported (DZ alone
    along its edges, DX DY at corners), under a pressure and a corner
    load, in metres."""
    m = Model()
    n, a = 8, 4.0
    ids = {}
    for j in range(n + 1):
        for i in range(n + 1):
            ids[i, j] = m.node(a * i / n, a * j / n, 0.0)
    m.groups.append(("slab", [3.0e10, 0.2, 2500, 0.2, 0, 0, 0, 0, 0, 0, 0, 0], None))
    for j in range(n):
        for i in range(n):
            m.element(9, [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]], 1)
    for j in range(n + 1):
        for i in range(n + 1):
            if i in (0, n) or j in (0, n):
                m.constraints.append((ids[i, j], 3, 0))
    m.constraints += [(ids[0, 0], 1, 0), (ids[0, 0], 2, 0), (ids[n, 0], 2, 0)]
    static(m, "pressure", [(ids[6, 2], 3, -20000.0)], [(e, 3, -5000.0) for e in range(1, n * n + 1)])
    m.text = "Simply supported square slab, shell type 9, metres."
    return m, STATIC % 3


def curvedshell():
    """A quarter of a cylinder of shell type 8 (radius 1000, t 10), clamped
    along one straight edge, loaded at its free corner, mm."""
    m = Model()
    nr, nl, r, length = 6, 4, 1000.0, 2000.0
    ids = {}
    for j in range(nl + 1):
        for i in range(nr + 1):
            t = 0.5 * math.pi * i / nr
            ids[i, j] = m.node(r * math.cos(t), r * math.sin(t), length * j / nl)
    m.groups.append(("shell t=10", [210000, 0.3, 7.85e-09, 10, 0, 0, 0, 0, 0, 0, 0, 0], None))
    for j in range(nl):
        for i in range(nr):
            m.element(8, [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]], 1)
    for j in range(nl + 1):
        m.constraints += [(ids[0, j], f, 0) for f in range(1, 7)]
    static(m, "corner", [(ids[nr, nl], 1, -500.0), (ids[nr, nl], 3, 200.0)])
    m.text = "Quarter cylinder of shell type 8, clamped along a straight edge."
    return m, STATIC % 3


def membrane():
    """A deep beam of plane-stress elements (type 4) in space, held across
    its plane (DZ) at every node, pinned at its ends, analysis type 0, mm."""
    m = Model()
    nx, ny, lx, ly = 8, 3, 4000.0, 1200.0
    ids = {}
    for j in range(ny + 1):
        for i in range(nx + 1):
            ids[i, j] = m.node(lx * i / nx, ly * j / ny, 0.0)
    m.groups.append(("wall t=200", [30000, 0.2, 2.5e-09, 200, 0, 0, 0, 0, 0, 0, 0, 0], None))
    for j in range(ny):
        for i in range(nx):
            m.element(4, [ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1]], 1)
    m.constraints += [(n, 3, 0) for n in ids.values()]
    m.constraints += [(ids[0, 0], 1, 0), (ids[0, 0], 2, 0), (ids[nx, 0], 2, 0)]
    static(m, "top", [(ids[i, ny], 2, -50000.0) for i in range(1, nx)] + [(ids[nx, ny], 1, 8000.0)])
    m.text = "Deep wall beam of type 4 in space, held across its plane at every node."
    return m, STATIC % 0


def turnedspring(digits):
    """A cantilever of beams on a spring at its tip, diag(2e5, 3e3, 800)
    turned 25 degrees about (1, 2, 2), in full digits or to six, mm."""
    m = Model()
    m.groups.append(("beam", box(120), None))
    r = turned((1.0, 2.0, 2.0), 25.0)
    m.groups.append(("spring", [0] * 12, springmatrix((2e5, 3e3, 800.0), r, digits)))
    ns = [m.node(500 * i, 0, 0) for i in range(7)]
    for i in range(6):
        m.element(7, [ns[i], ns[i + 1]], 1, 0.0)
    m.element(16, [ns[6]], 2)
    m.constraints += [(ns[0], f, 0) for f in range(1, 7)]
    static(m, "tip", [(ns[6], 1, 1000.0), (ns[6], 2, -2500.0), (ns[6], 3, 4000.0), (ns[3], 4, 1e5)])
    m.text = "Cantilever on a turned spring at its tip%s." % (", six digits" if digits else "")
    return m, STATIC % 3


def springtruss():
    """A space truss (a square pyramid) on springs at its feet, each
    turned along its bar, in full digits: one foot pinned, three on
    springs stiff along their leg and soft across it, analysis type 0."""
    m = Model()
    m.groups.append(("legs", steel(600), None))
    feet = [m.node(sx * 1500.0, sy * 1500.0, 0.0) for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    top = m.node(100.0, -50.0, 2500.0)
    for f in feet:
        m.element(1, [f, top], 1)
    for a, b in ((0, 1), (1, 2), (2, 3), (3, 0)):
        m.element(1, [feet[a], feet[b]], 1)
    m.constraints += [(feet[0], d, 0) for d in (1, 2, 3)]
    for k, f in enumerate(feet[1:]):
        x = m.nodes[f - 1]
        axis = (x[1], -x[0], 0.0)
        r = turned(axis, 31.0)
        m.groups.append(("foot %d" % (k + 1), [0] * 12, springmatrix((5e5, 4e3, 4e3), r)))
        m.element(16, [f], len(m.groups))
    static(m, "top", [(top, 1, 3000.0), (top, 2, 1000.0), (top, 3, -40000.0)])
    m.text = "Pyramid of bars on turned springs at three feet."
    return m, STATIC % 0


def grillage():
    """A grillage of beams in metres, 3 x 2 bays, held along Z alone at its
    corners (with DX DY and RZ at one), under loads across it."""
    m = Model()
    m.groups.append(("main", box(0.25, metres=True), None))
    m.groups.append(("cross", box(0.18, metres=True), None))
    ids = {}
    for j in range(3):
        for i in range(4):
            ids[i, j] = m.node(3.0 * i, 2.5 * j, 0.0)
    for j in range(3):
        for i in range(3):
            m.element(7, [ids[i, j], ids[i + 1, j]], 1, 0.0)
    for i in range(4):
        for j in range(2):
            m.element(7, [ids[i, j], ids[i, j + 1]], 2, 0.0)
    for c in ((0, 0), (3, 0), (0, 2), (3, 2)):
        m.constraints.append((ids[c], 3, 0))
    m.constraints += [(ids[0, 0], 1, 0), (ids[0, 0], 2, 0), (ids[0, 0], 6, 0), (ids[3, 0], 2, 0)]
    static(m, "deck", [(ids[1, 1], 3, -50000.0), (ids[2, 1], 3, -30000.0), (ids[2, 2], 4, 4000.0)])
    m.text = "Grillage of beams in metres on supports along Z."
    return m, STATIC % 3


MODELS = [
    ("truss-tower", tower),
    ("warren-truss-mm", lambda: warren(False)),
    ("warren-truss-m", lambda: warren(True)),
    ("portal-frame-m", portal),
    ("space-frame", spaceframe),
    ("space-frame-modes", spaceframe_modes),
    ("beam-on-supports-along-z", rollerbeam),
    ("slab-type9-m", plate),
    ("quarter-cylinder-type8", curvedshell),
    ("wall-type4-held-across", membrane),
    ("cantilever-turned-spring-full", lambda: turnedspring(None)),
    ("cantilever-turned-spring-6digits", lambda: turnedspring(6)),
    ("pyramid-on-turned-springs", springtruss),
    ("grillage-m", grillage),
]


def main():
    p = parser(__doc__)
    p.add_argument("outdir", metavar="OUTDIR", help="the folder to write the case folders into")
    out = p.parse_args().outdir
    for name, make in MODELS:
        m, flags = make()
        folder = os.path.join(out, name)
        m.write(folder, int(flags.split(",")[2]))
        for f in ("anatype", "status"):
            os.remove(os.path.join(folder, f))
        with open(os.path.join(folder, "flags"), "w") as f:
            f.write(flags + "\n")


if __name__ == "__main__":
    main()
