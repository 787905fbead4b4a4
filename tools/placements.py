#!/usr/bin/env python3
"""Runs solver cases in a table of placements and compares each run, turned
back, with the case as given: the verdict (exit status, refusal, warnings)
and the results, within what each placement's rounding can change.

    tools/placements.py [-b BINDIR] [-j JOBS] [--solvers=band,sparse]
        [--placements=NAME,...] [--known FILE] [-o OUTDIR] CASE...

CASE is a case folder (a model file set with base name "model" and its
eight run flags in "flags", as in a folder of solver cases) or a folder of
such folders. Each case runs as given, then in every placement of the
table, with each equation solver named (DERBIN_SOLVER):

  rewritten                 read and written again by this tool, unchanged
                            (the tool's own check: the same results)
  turned                    turned about a general axis, coordinates,
                            springs and loads in full digits
  moved-1km, moved-10km     moved by 1e6 and 1e7 (1 and 10 km in mm)
  metres                    lengths in metres, masses in kg (forces in N,
                            times in s: frequencies unchanged)
  turned-moved-10km-metres  all three at once
  turned-6-digits           turned, coordinates, springs and loads written
                            to 6 significant digits, as users type them
  turned-moved-1km-6-digits the same 1 km away (coordinates to 1 mm)
  turned-0.01mm, turned-0.1mm
                            turned, coordinates to 0.01 and 0.1 mm

A turn turns the coordinates, the springs' matrices, the nodal loads and
moments and the prescribed displacements, and gives each line element the
section rotation that keeps its local axes (and so its element loads and
its section) with it, in a group of its own where its group's others need
another. The general axis is taken where the model allows it: where a
support holds a node along one or two axes only, where an acceleration or a
node's masses lie along an axis, or where a gap carries a load across it,
a turn about an axis that maps those onto axes is taken instead (about Z,
Y or X by the same angle, else a turn that takes X to Y, Y to Z and Z to
X); a plane analysis type (1, 2) turns about Z. The table says which. A
placement whose digits move a node by a tenth of the shortest side of an
element or more is skipped: it writes elements of other shapes.

What is compared, turned back and in the units of the case:
  the verdict  the exit status; the refusal (its words up to the first
               colon, numbers and freedoms left out); the warnings
               ("WARNING: ..." up to their first colon). Notices are shown
               where they differ, not counted.
  ".RVP"       translations and rotations of every load case, each against
               the largest of its kind in the load case
  ".KRT"       forces and moments at every node, the same way
  ".EIG"       the frequencies, each against itself (0 Hz: a rigid-body
               mode in both)
  ".LES", ".NSL"  the stresses in the elements' own axes, against the
               largest of the file's load case

The bound each placement is judged by is read from the case itself: the
case as given is run once more with its coordinates moved, each by the
most that the placement's writing moves it (half a step of the digits
written; a full-digit placement: the round-off of the turn, 2^-52 of the
coordinate), in a direction of its own (seeded), and springs' and loads'
values as far where the placement writes them to 6 digits: that probe
shows how far such a rounding moves this case's results. A difference
within three times the probe's, plus 1000 machine epsilons and twice the
estimated relative errors both runs state (their summary on standard
output), is explained by the rounding; beyond it, a fault. A verdict that
differs is explained where a probe's verdict differs too and ends alike
(solved or refused): the data cannot tell the effect from its rounding;
else it is a fault. The probes of a placement run only where its judgment
reads them: where its verdict differs, or its results differ by more than
the 1000 machine epsilons (within them a run is the same whatever a probe
shows); a bound, where it is read, is the same.

  -b BINDIR    the program folder with derbin (default build/bin)
  -j JOBS      runs at once (default 4), each in a program folder of its own;
               the cases run side by side, each reported whole, in order
  --solvers    band, sparse or both (default)
  --placements the placements to run (default all)
  --known FILE differences that are known faults, one a line: CASE
               PLACEMENT [SOLVER] (shell patterns), then "#" and why; they
               are listed and do not fail the run. A listed one that no
               longer differs is said, so that the line can go.
  -o OUTDIR    keep every run's folder there (default: a temporary folder,
               removed at the end)

Exit status: 0 when every difference is explained or known, 1 when one is
not (each listed with its case, placement and solver), 2 for a command line
that cannot run.
"""
import concurrent.futures
import copy
import fnmatch
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from arguments import names, parser, wholenumber  # noqa: E402

CRLF = "\r\n"
# The constraint file holds DZ and the rotations scaled like angles, by
# this value of pi over 180.
FILEPI = 3.14159265358979
EPS = 2.0 ** -52
# Round-off allowed on any compared value beyond what the runs state.
FLOOR = 1000 * EPS
SOLVERS = ("band", "sparse")
TURN_ANGLE = 1.234  # rad
GENERAL_AXIS = (0.3, -0.5, 0.81)
OFFSET_DIRECTION = (0.6, -0.48, 0.64)
OFFSET_DIRECTION_PLANE = (0.8, -0.6, 0.0)

PLANE_TYPES = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}
LINE_TYPES = {1, 7, 17}   # given a section rotation that turns with the model
GAP, LINK, SPRING = 14, 15, 16
NODE_COUNTS = {0: 0, 1: 2, 2: 3, 3: 3, 4: 4, 5: 4, 6: 4, 7: 2, 8: 4, 9: 4, 10: 4, 11: 4, 12: 4, 13: 4, 14: 2,
               15: 2, 16: 1, 17: 2}


class Refused(Exception):
    """A case or placement this tool cannot carry out, and why."""


# ------------------------------------------------------------------ vectors
def matvec(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def transpose(m):
    return [[m[j][i] for j in range(3)] for i in range(3)]


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def turn(axis, angle):
    """The rotation by `angle` about `axis`: c I + s [k]x + (1 - c) k k^T."""
    k = unit(axis)
    c, s = math.cos(angle), math.sin(angle)
    cross_k = [[0.0, -k[2], k[1]], [k[2], 0.0, -k[0]], [-k[1], k[0], 0.0]]
    return [[(c if i == j else 0.0) + s * cross_k[i][j] + (1 - c) * k[i] * k[j] for j in range(3)] for i in range(3)]


IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
CYCLIC = [[0.0, 0.0, 1.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]  # X to Y, Y to Z, Z to X
QUARTER_Z = [[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]


def turns(plane):
    """The turns tried, in order: (description, matrix)."""
    if plane:
        return [("about Z by %.3f rad" % TURN_ANGLE, turn((0, 0, 1), TURN_ANGLE)),
                ("about Z by a right angle", QUARTER_Z)]
    return [("about (%g, %g, %g) by %.3f rad" % (GENERAL_AXIS + (TURN_ANGLE,)), turn(GENERAL_AXIS, TURN_ANGLE)),
            ("about Z by %.3f rad" % TURN_ANGLE, turn((0, 0, 1), TURN_ANGLE)),
            ("about Y by %.3f rad" % TURN_ANGLE, turn((0, 1, 0), TURN_ANGLE)),
            ("about X by %.3f rad" % TURN_ANGLE, turn((1, 0, 0), TURN_ANGLE)),
            ("X to Y, Y to Z, Z to X", CYCLIC)]


def axesmap(r, axes):
    """The axes onto whose span `r` maps the span of `axes` (0..2), or None
    where it maps it onto no span of axes."""
    p = [[sum(r[i][a] * r[j][a] for a in axes) for j in range(3)] for i in range(3)]
    out = []
    for i in range(3):
        for j in range(3):
            if i != j and abs(p[i][j]) > 1e-9:
                return None
        if abs(p[i][i] - 1.0) <= 1e-9:
            out.append(i)
        elif abs(p[i][i]) > 1e-9:
            return None
    return out


# ------------------------------------------------------------- model files
def lines(path):
    with open(path, newline="") as f:
        return [ln.strip() for ln in f.read().replace("\r", "\n").split("\n") if ln.strip() != ""]


def fields(line):
    return [x.strip() for x in line.split(",")]


def num(text):
    return float(text)


def whole(text):
    return int(float(text))


class Model:
    """A model file set: the files this tool changes as tables, the others
    as they are."""

    def __init__(self, folder):
        self.folder = folder
        self.files = {}
        for name in os.listdir(folder):
            stem, ext = os.path.splitext(name)
            if stem == "model" and ext:
                self.files[ext.lower()] = os.path.join(folder, name)
        if ".tek" not in self.files:
            raise Refused("no model.tek")
        self.readtek()
        self.vpl = self.readrecords(".vpl", blocks=False)
        self.readlcd()
        nlc = len(self.loadcases) if self.loadcases is not None else None
        self.knk = self.readrecords(".knk", blocks=True, count=nlc)
        self.ell = self.readrecords(".ell", blocks=True, count=nlc)
        self.readmlt()

    # ".tek": counts, coordinates, per element its type and its nodes and
    # group, then the view lines.
    def readtek(self):
        ls = lines(self.files[".tek"])
        nn, ne = (whole(x) for x in fields(ls[0])[:2])
        self.nodes = [[num(x) for x in fields(ls[1 + i])[:3]] for i in range(nn)]
        self.elements = []
        at = 1 + nn
        for _ in range(ne):
            t = whole(fields(ls[at])[0])
            f = fields(ls[at + 1])
            self.elements.append((t, [whole(x) for x in f[:-1]], whole(f[-1])))
            at += 2
        self.views = ls[at:]

    # ".vpl": count and records; ".knk", ".ell": a block per load case.
    def readrecords(self, ext, blocks, count=None):
        if ext not in self.files:
            return None
        ls = lines(self.files[ext])
        out, at = [], 0
        while at < len(ls) and (blocks or not out):
            n = whole(fields(ls[at])[0])
            out.append([(whole(fields(x)[0]), whole(fields(x)[1]), num(fields(x)[2]))
                        for x in ls[at + 1:at + 1 + n]])
            at += 1 + n
            if count is not None and len(out) == count:
                break
        return out if blocks else out[0] if out else []

    def readlcd(self):
        self.loadcases = None
        if ".lcd" not in self.files:
            return
        ls = lines(self.files[".lcd"])
        n = int(num(ls[0]))
        per = 7 if len(ls) >= 1 + 7 * n else 6
        self.loadcases = []
        for i in range(n):
            rec = ls[1 + per * i:1 + per * (i + 1)]
            params = [num(x) for x in rec[2:]] + ([1.0] if per == 6 else [])
            self.loadcases.append([rec[0], int(num(rec[1])), params])

    def readmlt(self):
        self.groups = None
        if ".mlt" not in self.files:
            return
        ls = lines(self.files[".mlt"])
        n = int(num(ls[0]))
        current = len(ls) >= 1 + 19 * n
        per = 13 if current else 11
        self.groups = []
        for g in range(n):
            rec = ls[1 + per * g:1 + per * (g + 1)]
            props = [num(x) for x in rec[1:]] + ([0.0, 0.0] if not current else [])
            self.groups.append([rec[0], props, [[0.0] * 6 for _ in range(6)]])
        if current:
            at = 1 + per * n
            for g in range(n):
                for i in range(6):
                    self.groups[g][2][i] = [num(x) for x in fields(ls[at + 6 * g + i])[:6]]

    def accelerationcases(self):
        return [i for i, lc in enumerate(self.loadcases or []) if 1 <= lc[1] <= 6]

    # -------------------------------------------------------------- writing
    def write(self, folder, fmt=repr, valuefmt=repr):
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, "model")

        def put(ext, out):
            with open(base + ext, "w", newline="") as f:
                f.write("".join(x + CRLF for x in out))

        tek = ["%d,%d" % (len(self.nodes), len(self.elements))]
        tek += [",".join(fmt(c) for c in p) for p in self.nodes]
        for t, nd, g in self.elements:
            tek += [str(t), ",".join(str(n) for n in nd) + ",%d" % g]
        put(".tek", tek + self.views)
        if self.vpl is not None:
            put(".vpl", [str(len(self.vpl))] + ["%d,%d,%s" % (n, d, valuefmt(v)) for n, d, v in self.vpl])
        for ext, blocks in ((".knk", self.knk), (".ell", self.ell)):
            if blocks is None:
                continue
            out = []
            for b in blocks:
                out.append(str(len(b)))
                out += ["%d,%d,%s" % (n, d, valuefmt(v)) for n, d, v in b]
            put(ext, out)
        if self.loadcases is not None:
            out = [str(len(self.loadcases))]
            for name, t, params in self.loadcases:
                out += [name, str(t)] + [repr(p) for p in params]
            put(".lcd", out)
        if self.groups is not None:
            out = [str(len(self.groups))]
            for name, props, _ in self.groups:
                out += [name] + [repr(p) for p in props]
            for _, _, m in self.groups:
                out += [",".join(valuefmt(x) for x in row) for row in m]
            put(".mlt", out)
        for ext, path in self.files.items():
            if ext not in (".tek", ".vpl", ".knk", ".ell", ".lcd", ".mlt"):
                shutil.copyfile(path, base + ext)


def spring(m):
    """A group's spring matrix as the solver takes it: each coupling the
    value above the diagonal, or the one below where nothing is above."""
    out = [row[:] for row in m]
    for i in range(6):
        for j in range(i + 1, 6):
            v = m[i][j] if m[i][j] != 0.0 else m[j][i]
            out[i][j] = out[j][i] = v
    return out


# ------------------------------------------------------------ placements
def sixdigits(v):
    return "%.6g" % v


def steps(step):
    decimals = max(0, -int(math.floor(math.log10(step) + 0.5)))

    def fmt(v):
        return "%.*f" % (decimals, round(v / step) * step)
    return fmt


class Placement:
    def __init__(self, name, turned=False, offset=0.0, metres=False, digits=None, step=None):
        self.name = name
        self.turned = turned
        self.offset = offset
        self.metres = metres
        self.digits = digits  # 6: coordinates and values to 6 significant digits
        self.step = step      # coordinates to this step (mm)

    def coordfmt(self):
        if self.digits:
            return sixdigits
        if self.step:
            return steps(self.step)
        return repr

    def valuefmt(self):
        return sixdigits if self.digits else repr

    def halfstep(self, v):
        """The most that writing v moves it, with the round-off of the
        placement itself."""
        if self.digits:
            return 0.5 * 10.0 ** (math.floor(math.log10(abs(v))) - self.digits + 1) if v != 0.0 else 0.0
        if self.step:
            return 0.5 * self.step
        return EPS * abs(v)


PLACEMENTS = [
    Placement("rewritten"),
    Placement("turned", turned=True),
    Placement("moved-1km", offset=1e6),
    Placement("moved-10km", offset=1e7),
    Placement("metres", metres=True),
    Placement("turned-moved-10km-metres", turned=True, offset=1e7, metres=True),
    Placement("turned-6-digits", turned=True, digits=6),
    Placement("turned-moved-1km-6-digits", turned=True, offset=1e6, digits=6),
    Placement("turned-0.01mm", turned=True, step=0.01),
    Placement("turned-0.1mm", turned=True, step=0.1),
]
PLACEMENT_NAMES = [p.name for p in PLACEMENTS]


def grouproles(m):
    """Per group (0-based) the kinds of element that use it."""
    roles = [set() for _ in (m.groups or [])]
    for t, _, g in m.elements:
        if 1 <= g <= len(roles):
            roles[g - 1].add("plane" if t in PLANE_TYPES else "spring" if t == SPRING else
                             "gap" if t == GAP else "bar17" if t == 17 else "line")
    return roles


def sectionaxes(x, degrees):
    """Local y and z of a line element along unit x, turned by `degrees`
    (the rule of model/localaxes.h)."""
    if x[0] == 0.0 and x[1] == 0.0:
        y = [0.0, 1.0, 0.0]
    else:
        ln = math.sqrt(x[1] * x[1] + x[0] * x[0])
        y = [-x[1] / ln, x[0] / ln, 0.0]
    z = cross(x, y)
    zl = math.sqrt(dot(z, z))
    z = [0.0, 0.0, 1.0] if zl == 0.0 else [c / zl for c in z]
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [c * y[i] + s * z[i] for i in range(3)], [c * z[i] - s * y[i] for i in range(3)]


class Frame:
    """What a placement does to a case: the turn, the move and the unit of
    length; the turn chosen for the case."""

    def __init__(self, r, offset, lf):
        self.r, self.offset, self.lf = r, offset, lf


def chooseturn(m, anatype):
    """The first turn of `turns` that the case allows, with its name, and
    the reasons the ones before it were passed over."""
    passed = []
    for name, r in turns(anatype in (1, 2)):
        why = turnrefused(m, r)
        if why is None:
            return name, r, passed
        passed.append("%s: %s" % (name, why))
    raise Refused("no turn fits: " + "; ".join(passed))


def heldsets(m):
    held = {}
    for n, d, _ in m.vpl or []:
        if 1 <= d <= 6:
            held.setdefault(n, set()).add(d)
    return held


def turnrefused(m, r):
    for n, dofs in sorted(heldsets(m).items()):
        for first in (1, 4):
            axes = [d - first for d in dofs if first <= d < first + 3]
            if axes and axesmap(r, axes) is None:
                return "node %d is held along %s alone" % (n, "/".join("DX DY DZ RX RY RZ".split()[first - 1 + a]
                                                                       for a in axes))
    for i in m.accelerationcases():
        axis = (m.loadcases[i][1] - 1) % 3
        if axesmap(r, [axis]) is None:
            return "load case %d accelerates along or about an axis" % (i + 1)
        for n, masses in nodemasses(m.knk[i]).items():
            for first in (0, 3):
                if tensor(r, masses[first:first + 3]) is None:
                    return "the masses of node %d in load case %d differ by axis" % (n, i + 1)
    loaded = set()
    for b in m.ell or []:
        loaded |= {e for e, d, _ in b if d in (2, 3)}
    for e in sorted(loaded):
        if 1 <= e <= len(m.elements) and m.elements[e - 1][0] == GAP:
            x = chord(m, e)
            if x is None:
                continue
            y, _ = sectionaxes(x, 0.0)
            y2, _ = sectionaxes(matvec(r, x), 0.0)
            if max(abs(a - b) for a, b in zip(matvec(r, y), y2)) > 1e-9:
                return "gap %d carries a load across it" % e
    return None


def nodemasses(block):
    out = {}
    for n, d, v in block or []:
        if 1 <= d <= 6:
            out.setdefault(n, [0.0] * 6)[d - 1] += v
    return out


def tensor(r, diag):
    """The diagonal of R diag(d) R^T, or None where it is not diagonal."""
    t = [[sum(r[i][a] * diag[a] * r[j][a] for a in range(3)) for j in range(3)] for i in range(3)]
    scale = max(abs(x) for x in diag) if diag else 0.0
    for i in range(3):
        for j in range(3):
            if i != j and abs(t[i][j]) > 1e-12 * scale:
                return None
    return [t[i][i] if abs(t[i][i]) > 1e-12 * scale else 0.0 for i in range(3)]


def chord(m, e):
    t, nd, _ = m.elements[e - 1]
    if len(nd) < 2 or not (1 <= nd[0] <= len(m.nodes)) or not (1 <= nd[1] <= len(m.nodes)):
        return None
    d = [b - a for a, b in zip(m.nodes[nd[0] - 1], m.nodes[nd[1] - 1])]
    if dot(d, d) == 0.0:
        return None
    return unit(d)


# Unit factors of the group properties (1..12) in metres, by the role of
# the group: a length factor lf turns mm into m (1e-3) and t into kg (1e3).
def propfactors(role, lf):
    mass = 1.0 / lf  # t -> kg
    f = [1.0 / lf ** 2, 1.0, mass / lf ** 3, lf ** 2, 1.0, 1.0, lf ** 4, lf ** 3, lf ** 4, lf ** 3, lf ** 4, lf ** 3]
    if role == "plane":
        f[3] = lf
    if role == "gap":
        f[5] = lf
    if role == "bar17":
        f[6], f[8] = 1.0, lf
    return f


def place(m, anatype, p, turnr, rng=None, probe=None):
    """Model `m` in placement `p` (`turnr` the case's turn); with `probe`
    (the placements whose rounding it stands for) the case as given with
    its coordinates and values moved by that rounding instead: each node
    by the largest move of the placements (half a step of their digits
    along each of their axes, in a direction of `rng`); each value by half
    a step of its digits where a placement writes it to digits, else by a
    step of the single precision its file keeps it in (springs' matrices,
    element loads, accelerations), every value of a spring's matrix and of a node's
    load by the step of their largest (turned, the rounding of each lies
    along every axis)."""
    q = copy.deepcopy(m)
    plane = anatype in (1, 2)
    if probe is None:
        r = turnr if p.turned else IDENTITY
        lf = 1e-3 if p.metres else 1.0
        direction = OFFSET_DIRECTION_PLANE if plane else OFFSET_DIRECTION
        offset = [p.offset * c for c in direction]
    else:
        r, lf, offset = IDENTITY, 1.0, [0.0, 0.0, 0.0]
    roles = grouproles(m)
    if p.metres and probe is None:
        for g, role in enumerate(roles):
            if len(role - {"spring"}) > 1:
                raise Refused("group %d serves elements of kinds %s, whose properties scale apart" %
                              (g + 1, ", ".join(sorted(role))))
    # Coordinates.
    for i, x in enumerate(m.nodes):
        y = [c * lf for c in matvec(r, x)]
        y = [y[k] + offset[k] * lf for k in range(3)]
        if probe is not None:
            signs = [rng.choice((-1.0, 1.0)) for _ in range(3)]
            y, most = x, -1.0
            for s in probe:
                pr = turnr if s.turned else IDENTITY
                d = [h * sg for h, sg in zip((s.halfstep(c) for c in placedcoords(x, pr, s, plane)), signs)]
                back = [c / (1e-3 if s.metres else 1.0) for c in matvec(transpose(pr), d)]
                if dot(back, back) > most:
                    most = dot(back, back)
                    y = [x[k] + back[k] for k in range(3)]
            if plane:
                y[2] = x[2]
        q.nodes[i] = y
    jitter = single = None
    digits = []
    if probe is not None:
        digits = [s for s in probe if s.digits]

        def jitter(v):
            if v == 0.0 or not digits:
                return v
            return v + digits[0].halfstep(v) * rng.choice((-1.0, 1.0))

        def single(v, scale):
            """v moved by the rounding of a value of a matrix or vector
            whose largest is `scale`, turned: every value, 0 among them,
            takes a rounding of the size of the largest's."""
            if scale == 0.0:
                return v
            if digits:
                return v + digits[0].halfstep(scale) * rng.choice((-1.0, 1.0))
            return v + 2.0 ** -23 * scale * rng.choice((-1.0, 1.0))
    # Groups: properties in the units, spring matrices turned, and the
    # section rotation of every line element.
    if m.groups is not None:
        for g, (name, props, mat) in enumerate(m.groups):
            role = next(iter(roles[g] - {"spring"}), "line") if roles[g] else "line"
            q.groups[g][1] = [v * f for v, f in zip(props, propfactors(role, lf))]
            s = spring(mat)
            t6 = [[0.0] * 6 for _ in range(6)]
            for i in range(3):
                for j in range(3):
                    t6[i][j] = t6[i + 3][j + 3] = r[i][j]
            # Forces per length: N/mm to N/m; moments per rad: N mm to N m;
            # their couplings (N per rad) as they are.
            unitf = [1.0 / lf] * 3 + [lf] * 3
            out = [[sum(t6[i][a] * s[a][b] * t6[j][b] for a in range(6) for b in range(6))
                    * math.sqrt(unitf[i] * unitf[j]) for j in range(6)] for i in range(6)]
            # Turned, a block of translations, rotations or their couplings
            # is rounded along every axis by the step of its largest.
            largest = {(a, b): max([abs(out[i][j]) for i in range(3 * a, 3 * a + 3) for j in range(3 * b, 3 * b + 3)])
                       for a in (0, 1) for b in (0, 1)}
            for i in range(6):
                for j in range(i, 6):
                    scale = largest[(i // 3, j // 3)]
                    out[i][j] = out[j][i] = single(out[i][j], scale) if single else out[i][j]
            q.groups[g][2] = out if any(any(row) for row in mat) else mat
        if r is not IDENTITY:
            sectionrotations(m, q, r)
    # Constraints: held sets turned, prescribed values with them, in the
    # order of the file (each node's translations, or rotations, where the
    # first of them stands).
    if m.vpl is not None:
        q.vpl = []
        groups = {}
        for n, d, v in m.vpl:
            if 1 <= d <= 6:
                groups.setdefault((n, 1 if d <= 3 else 4), []).append((d, v))
        done = set()
        for n, d, v in m.vpl:
            if not 1 <= d <= 6:
                q.vpl.append((n, d, v))
                continue
            first = 1 if d <= 3 else 4
            if r is IDENTITY and lf == 1.0:
                q.vpl.append((n, d, jitter(v) if jitter else v))
                continue
            if (n, first) in done:
                continue
            done.add((n, first))
            got = groups[(n, first)]
            vec = [0.0] * 3
            for dd, vv in got:
                real = vv * 180.0 / FILEPI if dd >= 3 else vv
                vec[dd - first] += real * (lf if first == 1 else 1.0)
            turned = matvec(r, vec)
            for a in axesmap(r, sorted({dd - first for dd, _ in got})):
                dd = first + a
                real = jitter(turned[a]) if jitter else turned[a]
                q.vpl.append((n, dd, real * FILEPI / 180.0 if dd >= 3 else real))
    # Load cases and their records.
    accel = set(m.accelerationcases())
    if m.loadcases is not None:
        for i, (name, t, params) in enumerate(m.loadcases):
            if i in accel:
                axis, angular = (t - 1) % 3, t >= 4
                new = axesmap(r, [axis])[0]
                sign = 1.0 if r[new][axis] > 0 else -1.0
                pa = params[:]
                pa[0] = params[0] * sign * (lf if not angular else 1.0)
                # The solver keeps a load case's parameters in single
                # precision.
                pa[0] = single(pa[0], abs(pa[0])) if single else pa[0]
                c = [c * lf for c in matvec(r, params[1:4])]
                pa[1:4] = [c[k] + offset[k] * lf for k in range(3)] if angular else params[1:4]
                q.loadcases[i] = [name, new + 1 + (3 if angular else 0), pa]
    if m.knk is not None:
        for i, block in enumerate(m.knk):
            out = []
            if i in accel:
                for n, masses in sorted(nodemasses(block).items()):
                    tr = tensor(r, masses[0:3])
                    ro = tensor(r, masses[3:6])
                    vals = [v / lf for v in tr] + [v * lf for v in ro]  # t -> kg; t mm2 -> kg m2
                    out += [(n, d + 1, jitter(v) if jitter else v) for d, v in enumerate(vals) if v != 0.0]
            else:
                loads = {}
                for n, d, v in block:
                    if 1 <= d <= 6:
                        loads.setdefault(n, [0.0] * 6)[d - 1] += v
                for n in sorted(loads):
                    f = matvec(r, loads[n][0:3])
                    mo = [c * lf for c in matvec(r, loads[n][3:6])]
                    if jitter and digits:
                        # A load turned and typed to digits is off its
                        # direction by their rounding, along every axis.
                        f = [single(v, max(abs(c) for c in f)) for v in f]
                        mo = [single(v, max(abs(c) for c in mo)) for v in mo]
                    out += [(n, d + 1, v) for d, v in enumerate(f + mo) if v != 0.0]
            q.knk[i] = out
    if m.ell is not None:
        for i, block in enumerate(m.ell):
            out = []
            for e, d, v in block:
                t = m.elements[e - 1][0] if 1 <= e <= len(m.elements) else 0
                if t in PLANE_TYPES:
                    f = 1.0 / lf ** 2
                else:
                    f = 1.0 / lf ** 2 if i in accel else 1.0 / lf
                out.append((e, d, single(v * f, abs(v * f)) if single else v * f))
            q.ell[i] = out
    return q


def shortestside(m):
    """The shortest distance between two nodes of one element (0 where
    there is no element of two nodes or more)."""
    out = math.inf
    for _, nd, _ in m.elements:
        ok = [n for n in nd if 1 <= n <= len(m.nodes)]
        for i in range(len(ok) if len(ok) > 2 else len(ok) - 1):
            a, b = m.nodes[ok[i] - 1], m.nodes[ok[(i + 1) % len(ok)] - 1]
            d = math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))
            if d > 0.0:
                out = min(out, d)
    return out if out < math.inf else 0.0


def roundingstep(m, anatype, p, turnr):
    """The largest step of the digits that placement `p` writes the
    coordinates with, in the case's own unit of length."""
    r = turnr if p.turned else IDENTITY
    lf = 1e-3 if p.metres else 1.0
    return max([2.0 * p.halfstep(c) / lf for x in m.nodes for c in placedcoords(x, r, p, anatype in (1, 2))] + [0.0])


def placedcoords(x, r, p, plane):
    direction = OFFSET_DIRECTION_PLANE if plane else OFFSET_DIRECTION
    lf = 1e-3 if p.metres else 1.0
    y = matvec(r, x)
    return [(y[k] + p.offset * direction[k]) * lf for k in range(3)]


def sectionrotations(m, q, r):
    """Gives every line element of q (m turned by r) the section rotation
    that turns its local axes with it, a group of its own where the others
    of its group need another."""
    made = {}
    roles = grouproles(m)
    for e, (t, nd, g) in enumerate(m.elements):
        if t not in LINE_TYPES or not 1 <= g <= len(m.groups):
            continue
        if "gap" in roles[g - 1]:
            raise Refused("group %d serves gaps and line elements: a gap's clearance stands where their "
                          "section rotation does" % g)
        x = chord(m, e + 1)
        if x is None:
            continue
        y, _ = sectionaxes(x, m.groups[g - 1][1][5])
        x2 = matvec(r, x)
        want = matvec(r, y)
        y0, z0 = sectionaxes(x2, 0.0)
        angle = math.degrees(math.atan2(dot(want, z0), dot(want, y0)))
        key = (g, round(angle, 12))
        if key not in made:
            same = [k for k in made if k[0] == g]
            if not same:
                q.groups[g - 1][1][5] = angle
                made[key] = g
            else:
                name, props, mat = q.groups[g - 1]
                props = props[:]
                props[5] = angle
                q.groups.append(['"%s"' % ("turned %d-%d" % (g, len(same)))[:20], props, [row[:] for row in mat]])
                made[key] = len(q.groups)
        q.elements[e] = (t, nd, made[key])


# ----------------------------------------------------------------- results
def numbers(text):
    out = []
    for tok in re.split(r"[,\s]+", text):
        if tok == "" or tok.startswith('"'):
            continue
        out.append(float(tok))
    return out


def blocks(text):
    """The blocks of a result file that ends each with "END"."""
    parts = re.split(r'"END"', text)
    return [numbers(b) for b in parts if numbers(b)]


NDOF = {0: 3, 1: 2, 2: 3, 3: 6}
FREEDOMS = {0: (0, 1, 2), 1: (0, 1), 2: (0, 1, 5), 3: (0, 1, 2, 3, 4, 5)}


def readresults(folder):
    """What a run wrote: displacements and nodal forces per load case and
    node (6 values, DX .. RZ), the periods, the stresses in the elements'
    axes; None for a file that is not there."""
    res = {}
    base = os.path.join(folder, "model")

    def text(ext):
        path = base + ext
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read()

    # Displacements, and nodal forces (each record after its number).
    for ext, numbered in ((".RVP", 0), (".KRT", 1)):
        t = text(ext)
        if t is not None:
            head, rest = t.split("\n", 1)
            n, at = (int(x) for x in numbers(head)[:2])
            res[ext[1:]] = [sixes(b, n, NDOF[at], at, numbered) for b in blocks(rest)]
    t = text(".EIG")
    if t is not None:
        v = numbers(t)
        at, n = int(v[0]), int(v[1])
        nd = NDOF[at]
        periods, k = [], 2
        while k < len(v):
            periods.append(v[k])
            k += 1 + n * nd
        res["EIG"] = periods
    for ext, head, per in ((".LES", 4, 26), (".NSL", 4, 13)):
        t = text(ext)
        if t is not None:
            out = []
            for b in blocks(t):
                recs = [b[k:k + head + per] for k in range(0, len(b), head + per)]
                out.append(recs)
            res[ext[1:]] = out
    return res


def sixes(values, n, nd, at, numbered):
    out = []
    k = 0
    for _ in range(n):
        k += numbered
        row = [0.0] * 6
        for i, f in enumerate(FREEDOMS[at]):
            row[f] = values[k + i]
        out.append(row)
        k += nd
    return out


def turnback(res, frame):
    """The results of a placed run in the case's own axes and units."""
    rt = transpose(frame.r)
    lf = frame.lf
    out = dict(res)
    for key in ("RVP", "KRT"):
        if key not in res:
            continue
        blocksback = []
        for b in res[key]:
            rows = []
            for row in b:
                a = matvec(rt, row[0:3])
                c = matvec(rt, row[3:6])
                if key == "RVP":
                    a = [x / lf for x in a]
                else:
                    c = [x / lf for x in c]
                rows.append(a + c)
            blocksback.append(rows)
        out[key] = blocksback
    for key in ("LES", "NSL"):
        if key in res:
            out[key] = [[rec[:4] + [v * lf * lf for v in rec[4:]] for rec in b] for b in res[key]]
    return out


class Scales:
    """What the results of a case are measured against: its size (the
    diagonal of the box of its nodes), its stiffest material and the
    freedoms its constraints hold."""

    def __init__(self, m):
        lo = [min(n[k] for n in m.nodes) for k in range(3)] if m.nodes else [0.0] * 3
        hi = [max(n[k] for n in m.nodes) for k in range(3)] if m.nodes else [0.0] * 3
        self.size = math.sqrt(sum((h - l) ** 2 for h, l in zip(hi, lo)))
        self.modulus = max([abs(g[1][0]) for g in m.groups or []] + [0.0])
        # A held freedom's displacement is its support's: its prescribed
        # value and the round-off of its reaction over the support's
        # stiffness. The reactions are compared in ".KRT".
        self.held = {(n - 1, d - 1) for n, d, _ in m.vpl or [] if 1 <= d <= 6}


def difference(a, b, scales):
    """The largest difference of two runs' results by file: {file:
    (difference, where)}; a file in one run only is an infinite
    difference. Each kind of value is measured against the largest of its
    load case, and against what the largest of the other kind stands for
    over the size of the case (a rotation of the largest translation over
    it, a moment of the largest force across it), so that a kind that is
    only round-off in a load case (the moments at pins, the translations
    of a turn) is measured by what it is the round-off of; stresses
    against the largest of their load case and the strain of the largest
    translation over the size of the case."""
    out = {}
    size = scales.size
    for key in sorted(set(a) | set(b)):
        if key not in a or key not in b:
            out[key] = (math.inf, "written by one run only")
            continue
        x, y = a[key], b[key]
        if key == "EIG":
            if len(x) != len(y):
                out[key] = (math.inf, "%d modes against %d" % (len(x), len(y)))
                continue
            worst, where = 0.0, ""
            fx = [1.0 / p if p > 0 else 0.0 for p in x]
            fy = [1.0 / p if p > 0 else 0.0 for p in y]
            for i, (u, v) in enumerate(zip(fx, fy)):
                if (u == 0.0) != (v == 0.0):
                    d = math.inf
                else:
                    d = abs(u - v) / max(abs(u), abs(v)) if u or v else 0.0
                if d > worst:
                    worst, where = d, "mode %d: %.6g Hz against %.6g Hz" % (i + 1, u, v)
            out[key] = (worst, where)
            continue
        if len(x) != len(y):
            out[key] = (math.inf, "%d load cases against %d" % (len(x), len(y)))
            continue
        worst, where = 0.0, ""
        for lc, (bx, by) in enumerate(zip(x, y)):
            if len(bx) != len(by):
                worst, where = math.inf, "load case %d: %d records against %d" % (lc + 1, len(bx), len(by))
                break

            def largest(rows, cols, skip):
                return max([abs(r[c]) for rows_ in rows for n, r in enumerate(rows_) for c in cols
                            if not (skip and (n, c) in scales.held)] + [0.0])

            if key in ("RVP", "KRT"):
                skip = key == "RVP"
                own = [largest((bx, by), range(0, 3), skip), largest((bx, by), range(3, 6), skip)]
                if key == "RVP":
                    scale = [max(own[0], own[1] * size), max(own[1], own[0] / size if size else 0.0)]
                else:
                    scale = [max(own[0], own[1] / size if size else 0.0), max(own[1], own[0] * size)]
                for kind, cols in ((0, range(0, 3)), (1, range(3, 6))):
                    if scale[kind] == 0.0:
                        continue
                    word = ("translation", "rotation")[kind] if key == "RVP" else ("force", "moment")[kind]
                    for n, (rx, ry) in enumerate(zip(bx, by)):
                        for c in cols:
                            if skip and (n, c) in scales.held:
                                continue
                            d = abs(rx[c] - ry[c]) / scale[kind]
                            if not d <= worst:
                                worst = d if not math.isnan(d) else math.inf
                                where = "load case %d, node %d, %s %s: %.9g against %.9g" % (
                                    lc + 1, n + 1, word, "XYZ"[c % 3], rx[c], ry[c])
            else:
                moved = 0.0
                if "RVP" in a and lc < len(a["RVP"]) and size > 0.0:
                    moved = max([abs(v) for n, r in enumerate(a["RVP"][lc]) for c, v in enumerate(r[0:3])
                                 if (n, c) not in scales.held] + [0.0]) / size
                big = max([abs(v) for r in bx + by for v in r[4:]] + [scales.modulus * moved])
                if big == 0.0:
                    continue
                for rx, ry in zip(bx, by):
                    if rx[:4] != ry[:4]:
                        worst, where = math.inf, "load case %d: records of other elements" % (lc + 1)
                        break
                    for c, (u, v) in enumerate(zip(rx[4:], ry[4:])):
                        d = abs(u - v) / big
                        if not d <= worst:
                            worst = d if not math.isnan(d) else math.inf
                            where = "load case %d, element %d, record (%s), component %d: %.9g against %.9g" % (
                                lc + 1, int(rx[0]), ",".join("%g" % h for h in rx[1:4]), c + 1, u, v)
        out[key] = (worst, where)
    return out


# --------------------------------------------------------------- verdicts
FREEDOM_WORD = re.compile(r"\b[DR][XYZ]\b")
NUMBER = re.compile(r"[-+]?\d+(\.\d+)?(E[-+]?\d+)?")


def keyof(text):
    head = text.split(":", 1)[0]
    return FREEDOM_WORD.sub("?", NUMBER.sub("#", head)).strip()


class Run:
    def __init__(self, folder, status, stdout, stderr):
        self.folder = folder
        self.status = status
        said = [ln[len("derbin: "):] if ln.startswith("derbin: ") else ln for ln in stderr.splitlines() if ln]
        self.refusal = ""
        if status != 0 and said:
            last = said[-1]
            self.refusal = keyof(last[len("note: "):] if last.startswith("note: ") else last)
        self.warnings = set()
        self.notices = set()
        for ln in said:
            body = ln[len("note: "):] if ln.startswith("note: ") else None
            if body is None:
                continue
            if body.startswith("WARNING: "):
                self.warnings.add("WARNING: " + keyof(body[len("WARNING: "):]))
            else:
                self.notices.add(keyof(body))
        self.estimate = 0.0
        for m in re.finditer(r"(worst estimated relative error|worst imbalance of reactions and loads) "
                             r"([0-9.]+E[-+][0-9]+)", stdout):
            self.estimate = max(self.estimate, float(m.group(2)))
        self.results = readresults(folder) if status == 0 else {}

    def verdict(self):
        # A refused run: its refusal; the warnings before it are what the
        # run met on its way there.
        if self.status != 0:
            return (self.status, self.refusal, ())
        return (self.status, self.refusal, tuple(sorted(self.warnings)))

    def sayverdict(self):
        words = "exit %d" % self.status
        if self.refusal:
            words += ', refused "%s"' % self.refusal
        elif self.warnings:
            words += ", " + ", ".join('"%s"' % w for w in sorted(self.warnings))
        return words


# ------------------------------------------------------------------- runs
class Programs:
    """Program folders, one per run at once: derbin runs with its control
    file in its own folder."""

    def __init__(self, bindir, count, work):
        self.free = []
        self.lock = threading.Lock()
        for i in range(count):
            folder = os.path.join(work, "program-%d" % i)
            os.makedirs(folder)
            for name in os.listdir(bindir):
                path = os.path.join(bindir, name)
                if name in ("calvorn", "VOD.CTR", "derbin.lock") or not os.path.isfile(path):
                    continue
                shutil.copy2(path, folder)
            self.free.append(folder)

    def run(self, model, flags, solver):
        with self.lock:
            folder = self.free.pop()
        try:
            with open(os.path.join(folder, "VOD.CTR"), "w", newline="") as f:
                f.write('"%s"\r\n%s\r\n' % (os.path.join(os.path.abspath(model), "model"), flags))
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", DERBIN_SOLVER=solver)
            try:
                done = subprocess.run(["./derbin"], cwd=folder, env=env, capture_output=True, text=True,
                                      timeout=600)
                status, out, err = done.returncode, done.stdout, done.stderr
            except subprocess.TimeoutExpired:
                status, out, err = -1, "", "derbin: no end within 600 s"
            for name in ("VOD.CTR",):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
            with open(os.path.join(model, "stdout"), "w") as f:
                f.write(out)
            with open(os.path.join(model, "stderr"), "w") as f:
                f.write(err)
            return Run(model, status, out, err)
        finally:
            with self.lock:
                self.free.append(folder)


def casefolders(args):
    out = []
    for a in args:
        if os.path.isfile(os.path.join(a, "model.tek")):
            out.append(os.path.normpath(a))
        elif os.path.isdir(a):
            subs = sorted(os.path.join(a, d) for d in os.listdir(a)
                          if os.path.isfile(os.path.join(a, d, "model.tek")))
            if not subs:
                raise Refused("%s holds no case (a folder with model.tek and flags)" % a)
            out += subs
        else:
            raise Refused("%s is no case and no folder of cases" % a)
    for c in out:
        if not os.path.isfile(os.path.join(c, "flags")):
            raise Refused("%s has no flags" % c)
    return out


def readknown(path):
    known = []
    if path is None:
        return known
    with open(path) as f:
        for ln in f:
            body = ln.split("#", 1)[0].split()
            if not body:
                continue
            if len(body) not in (2, 3):
                raise Refused("%s: a line of CASE PLACEMENT [SOLVER]: %s" % (path, ln.strip()))
            why = ln.split("#", 1)[1].strip() if "#" in ln else ""
            known.append((body[0], body[1], body[2] if len(body) == 3 else "*", why, [False]))
    return known


def isknown(known, case, placement, solver):
    for k in known:
        if fnmatch.fnmatchcase(case, k[0]) and fnmatch.fnmatchcase(placement, k[1]) and \
                fnmatch.fnmatchcase(solver, k[2]):
            k[4][0] = True
            return k[3] or "known"
    return None


def judge(given, placed, probes, scales):
    """The verdict on one placed run against the case as given, `probes`
    the runs of the case moved by the placement's rounding: ("same" |
    "within" | "explained" | "DIFFERS", words)."""
    moved = [q for q in probes if q.verdict() != given.verdict()]
    if placed.verdict() != given.verdict():
        # Explained where a probe's verdict differs as well, and it ends as
        # the placed run does (solved, or refused).
        alike = [q for q in moved if (q.status == 0) == (placed.status == 0)]
        if alike:
            return "explained", "%s, given %s; its rounding changes the verdict (a probe: %s)" % (
                placed.sayverdict(), given.sayverdict(), alike[0].sayverdict())
        return "DIFFERS", "%s, given %s" % (placed.sayverdict(), given.sayverdict())
    if given.status != 0:
        return "same", given.sayverdict()
    diff = difference(given.results, placed.results, scales)
    probed = {}
    for q in probes:
        if q.verdict() == given.verdict():
            for key, (d, _) in difference(given.results, q.results, scales).items():
                probed[key] = max(probed.get(key, 0.0), d)
    floor = FLOOR + 2.0 * (given.estimate + placed.estimate)
    worst, words = "same", []
    for key, (d, where) in sorted(diff.items()):
        bound = floor + PROBE_FACTOR * probed.get(key, 0.0)
        if d <= FLOOR:
            continue
        if d <= bound:
            if worst == "same":
                worst = "within"
            words.append("%s %.1e (bound %.1e)" % (key, d, bound))
        elif moved:
            worst = "explained" if worst != "DIFFERS" else worst
            words.append("%s %.1e, not bounded: its rounding changes the verdict (a probe: %s)" % (
                key, d, moved[0].sayverdict()))
        else:
            worst = "DIFFERS"
            words.append("%s %.1e beyond its bound %.1e: %s" % (key, d, bound, where))
    return worst, "; ".join(words) if words else "equal to round-off"


# ------------------------------------------------------------------ a case
def anatypeof(flags):
    return int(flags.split(",")[2])


PROBE_SEEDS = 2
PROBE_FACTOR = 3.0


def probekey(p):
    """The probes a placement is judged by: one set for the placements
    written in full digits, one of its own for each that rounds."""
    return p.name if p.digits or p.step else "round-off"


def needsprobes(given, placed, scales):
    """Whether judging `placed` asks for the probes: its verdict differs,
    or it is solved and a result differs by more than FLOOR (within FLOOR
    the runs are the same whatever the probes show)."""
    if placed.verdict() != given.verdict():
        return True
    if given.status != 0:
        return False
    return any(d > FLOOR for d, _ in difference(given.results, placed.results, scales).values())


def runcase(case, args, programs, work, pool):
    """The lines that report case `case` and the entries of its log; the
    runs go to `pool`. The probes of a placement run only where its judgment
    reads them: its results differ, or its verdict does."""
    name = os.path.basename(case)
    log = []
    with open(os.path.join(case, "flags")) as f:
        flags = f.read().strip()
    anatype = anatypeof(flags)
    m = Model(case)
    scales = Scales(m)
    out = []
    try:
        turnname, turnr, passed = chooseturn(m, anatype)
        head = "%s: turned %s" % (name, turnname)
        if passed:
            head += " (not " + "; ".join(passed) + ")"
    except Refused as e:
        turnname, turnr, passed = None, None, [str(e)]
        head = "%s: not turned (%s)" % (name, e)
    out.append(head)
    # The placements the case takes, and those it does not, with why.
    taken, skipped = [], []
    for p in PLACEMENTS:
        if p.name not in args.placements:
            continue
        if p.turned and turnr is None:
            skipped.append((p, passed[0]))
            continue
        if p.digits or p.step:
            step, side = roundingstep(m, anatype, p, turnr), shortestside(m)
            if step / 2 >= side / 10:
                skipped.append((p, "its digits, a step of %.3g, move nodes by a tenth of the shortest side of an "
                                   "element, %.3g, or more: another shape" % (step, side)))
                continue
        try:
            taken.append((p, place(m, anatype, p, turnr)))
        except Refused as e:
            skipped.append((p, str(e)))
    probesets = {}
    for p, _ in taken:
        if p.name != "rewritten":
            probesets.setdefault(probekey(p), []).append(p)
    probemodels = {}
    for key, specs in probesets.items():
        for seed in range(PROBE_SEEDS):
            rng = random.Random("%s/%s/%d" % (name, key, seed))
            probemodels[(key, seed)] = place(m, anatype, Placement("probe"), turnr, rng, specs)
    runs = {}
    for solver in args.solvers:
        folder = os.path.join(work, name, solver)
        given_dir = os.path.join(folder, "given")
        os.makedirs(given_dir)
        for ext, path in m.files.items():
            shutil.copyfile(path, os.path.join(given_dir, "model" + ext))
        runs[(solver, "given")] = pool.submit(programs.run, given_dir, flags, solver)
        for p, pm in taken:
            pdir = os.path.join(folder, p.name)
            pm.write(pdir, p.coordfmt(), p.valuefmt())
            runs[(solver, p.name)] = pool.submit(programs.run, pdir, flags, solver)
    # Every placed run turned back; the probes that their judgments read.
    placedruns = {}
    for solver in args.solvers:
        given = runs[(solver, "given")].result()
        for p, _ in taken:
            placed = runs[(solver, p.name)].result()
            frame = Frame(turnr if p.turned else IDENTITY, p.offset, 1e-3 if p.metres else 1.0)
            placed.results = turnback(placed.results, frame)
            placedruns[(solver, p.name)] = placed
            key = (solver, "probe", probekey(p))
            if p.name != "rewritten" and key not in runs and needsprobes(given, placed, scales):
                runs[key] = []
                for seed in range(PROBE_SEEDS):
                    pdir = os.path.join(work, name, solver, "probe-%s-%d" % (probekey(p), seed))
                    probemodels[(probekey(p), seed)].write(pdir)
                    runs[key].append(pool.submit(programs.run, pdir, flags, solver))
    for solver in args.solvers:
        given = runs[(solver, "given")].result()
        out.append("  %-6s %-26s %s" % (solver, "as given", given.sayverdict()))
        for p, reason in skipped:
            out.append("  %-6s %-26s %-9s %s" % (solver, p.name, "skipped", reason))
            log.append(("skipped", name, p.name, solver, reason))
        for p, _ in taken:
            placed = placedruns[(solver, p.name)]
            probes = [q.result() for q in runs.get((solver, "probe", probekey(p)), [])] \
                if p.name != "rewritten" else []
            status, words = judge(given, placed, probes, scales)
            if status == "DIFFERS":
                why = isknown(args.knownlist, name, p.name, solver)
                if why is not None:
                    status, words = "known", words + " [known: %s]" % why
            out.append("  %-6s %-26s %-9s %s" % (solver, p.name, status, words))
            log.append((status, name, p.name, solver, words))
    return out, log


def arguments(argv=None):
    p = parser(__doc__)
    p.add_argument("cases", nargs="+", metavar="CASE", help="case folders, or folders of case folders")
    p.add_argument("-b", dest="bindir", default=None, metavar="BINDIR", help="the program folder with derbin")
    p.add_argument("-j", dest="jobs", type=wholenumber, default=4, metavar="JOBS", help="runs at once")
    p.add_argument("--solvers", type=names(SOLVERS), default=list(SOLVERS), metavar="NAME,...",
                   help="equation solvers out of " + ",".join(SOLVERS))
    p.add_argument("--placements", type=names(PLACEMENT_NAMES), default=list(PLACEMENT_NAMES),
                   metavar="NAME,...", help="placements out of " + ",".join(PLACEMENT_NAMES))
    p.add_argument("--known", default=None, metavar="FILE", help="differences that are known faults")
    p.add_argument("-o", dest="outdir", default=None, metavar="OUTDIR", help="keep every run's folder there")
    return p.parse_args(argv)


def main():
    args = arguments()
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bindir = args.bindir or os.path.join(here, "build", "bin")
    try:
        if not os.path.isfile(os.path.join(bindir, "derbin")):
            raise Refused("no derbin in %s" % bindir)
        cases = casefolders(args.cases)
        args.knownlist = readknown(args.known)
        if args.outdir and os.path.exists(args.outdir) and os.listdir(args.outdir):
            raise Refused("%s is not empty" % args.outdir)
    except Refused as e:
        print("tools/placements.py: %s" % e, file=sys.stderr)
        return 2
    work = os.path.abspath(args.outdir) if args.outdir else tempfile.mkdtemp(prefix="placements.")
    os.makedirs(work, exist_ok=True)
    log = []
    try:
        programs = Programs(bindir, args.jobs, work)
        # The cases side by side, their runs in one pool, so that no
        # processor waits for the last run of a case; each case is reported
        # whole, in the order given.
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool, \
                concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as cases_pool:
            done = [cases_pool.submit(runcase, case, args, programs, work, pool) for case in cases]
            for case, future in zip(cases, done):
                try:
                    lines, entries = future.result()
                    for ln in lines:
                        print(ln, flush=True)
                    log.extend(entries)
                except (Refused, ValueError, IndexError) as e:
                    print("%s: not read: %s" % (os.path.basename(case), e), flush=True)
                    log.append(("DIFFERS", os.path.basename(case), "-", "-", "not read: %s" % e))
    finally:
        if not args.outdir:
            shutil.rmtree(work, ignore_errors=True)
    counts = {}
    for entry in log:
        counts[entry[0]] = counts.get(entry[0], 0) + 1
    print()
    print("runs: " + ", ".join("%d %s" % (counts[k], k) for k in sorted(counts)))
    for k in args.knownlist:
        if not k[4][0]:
            print("known but not met: %s %s %s (%s)" % (k[0], k[1], k[2], k[3]))
    faults = [e for e in log if e[0] == "DIFFERS"]
    for e in faults:
        print("DIFFERS: %s %s %s: %s" % (e[1], e[2], e[3], e[4]))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
