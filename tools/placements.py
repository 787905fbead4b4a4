#!/usr/bin/env python3
"""Runs solver cases in a table of placements and compares each run, turned
back, with the case as given: the verdict (exit status, refusal, warnings)
and each figure of the results, within what the placement's own rounding
can change.

    tools/placements.py [-b BINDIR] [-j JOBS] [--solvers=band,sparse]
        [--placements=NAME,...] [--known FILE] [-o OUTDIR] CASE...

CASE is a case folder (a model file set with base name "model" and its
eight run flags in "flags", as in a folder of solver cases) or a folder of
such folders. Each case runs as given, then in every placement of the
table, with each equation solver named (DERBIN_SOLVER):

  rewritten                 read and written again by this tool, every
                            value in its own text (the tool's own check:
                            the same results; with the first solver)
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

Every value a placement does not change keeps its text; one it moves or
scales without turning keeps the digits its text shows (the decimals of a
coordinate moved, the significant digits of a value in metres, a whole
coordinate whole: 2500 mm is 25e-1 m, not 2.5, which derbin would read as
known to 0.1), so that the case tells derbin as much of its precision as
it did as given.

A turn turns the coordinates, the springs' matrices, the nodal loads and
moments, the masses and the prescribed displacements, and gives each line
element the section rotation that keeps its local axes (and so its element
loads and its section) with it, in a group of its own where its group's
others need another. Every case is turned about a general axis (a plane
analysis type, 1 or 2, about Z), off the axes it lies along:
  - a node held along one or two axes only (of its translations, or of its
    rotations) is held along the turned axes by elements that turn with
    it: each translation so held by a bar (type 1) along its axis, as long
    as the case is large, its far end held; the rotations by a spring
    (type 16) that holds them alone; each of a group of its own, ten times
    as stiff as the stiffest element at such nodes (a translation by
    E A / L or E t, a rotation by 4 E I / L or E t^3 / 12); a prescribed
    displacement is that stiffness's force in load case 1. A bar turns in
    double precision and reaches the translations it leaves free (a
    plate's across its plane, often far softer than it) by no more than
    that; a spring's matrix, kept in single precision, would reach them by
    some 6e-8 of it. The turned placements are then compared with the
    case held by the same elements along its axes ("held along its axes"),
    run as given beside it;
  - an acceleration along an axis is the sum of its parts along the
    turned axes, each a load case of its own (the results of the parts
    added again; the combined stress, which adds no parts, left out); in a
    run without the static solution the acceleration's direction is read
    by nothing, and it stays as it is.
Where that cannot be done (a gap that carries a load across it, whose
clearance stands where its section rotation would; masses that differ by
axis; a prescribed displacement at such a node in a load case of
accelerations), a turn about an axis that maps those onto axes is taken
instead (about Z, Y or X by the same angle, else a turn that takes X to Y,
Y to Z and Z to X), and the listing says why. A placement whose digits
move a node by a tenth of the shortest side of an element or more, or by a
quarter of the thickness of a shell (derbin warns of a shell so warped),
is skipped: it writes elements of other shapes.

What is compared, turned back and in the units of the case, by figure:
  verdict          the exit status; the refusal (its words up to the first
                   colon, numbers and freedoms left out); the warnings
                   ("WARNING: ..." up to their first colon). Notices are
                   shown where they differ, not counted.
  RVP.translation, RVP.rotation
                   the displacements of every load case, each against the
                   largest of its kind in the load case
  KRT.force, KRT.moment
                   the forces and moments at every node, the same way
  EIG              the frequencies, each against itself and bounded on
                   its own (0 Hz: a rigid-body mode in both)
  LES, NSL         the stresses in the elements' own axes, against the
                   largest of the file's load case

The bound of each figure in each load case is read from the placement
itself: the placement is written again with its own choices drawn anew
(probes): turned about another axis of its kind, by another angle (its
coordinates, springs and loads then rounded anew in the digits it writes
them to, and in the single precision derbin keeps springs' matrices,
element loads and a load case's parameters in); moved as far in another
direction (a coordinate written in full digits moved besides by a few
units of its last place); in metres with its forces in kN or MN (which
rounds anew what derbin keeps in single precision; the values it scales
that derbin keeps so without reading their digits are moved besides by a
step of that precision). Every probe is written in its placement's
digits, so that derbin reads the same precision in it as in the
placement. A difference within five times the largest difference of that
figure (of that load case, of that mode) among the placed run and its
probes, plus 1000 machine epsilons (of the placement's farthest
coordinate over the case's size, where it lies farther off than the case
is large), is explained by the rounding; beyond it, a fault. Probes run wherever a figure differs by more than those
epsilons, so that each figure is bounded by what the placement's rounding
does to it, not by the run's worst estimated error: that estimate (twice
the estimated relative errors both runs state, their summary on standard
output) covers the arithmetic alone, not the rounding of the data that
every placement writes anew, and bounds a figure only where no probe
ends as the placed run does. A
verdict that differs is explained only where a probe of the same
placement ends with the verdict of the case as given, in the same words:
the placement's own rounding decides between the two; figures that differ
are explained where a probe ends otherwise than the placed run. The probes
of a placement run only where its judgment reads them, with the first
solver named, and with another where its verdict differs. Where a
placement writes the case's coordinates or springs to finer digits than
the case does (in full digits, a case typed to 0.1 mm), a difference is
judged again against the case written to those digits, the same values
("against the case in its digits"): that precision, not the placement,
may decide it.

  -b BINDIR    the program folder with derbin (default build/bin)
  -j JOBS      runs at once (default 4), each in a program folder of its own;
               the cases run side by side, each reported whole, in order
  --solvers    band, sparse or both (default)
  --placements the placements to run (default all)
  --known FILE differences that are known faults, one figure a line:
                 CASE PLACEMENT SOLVER FIGURE SIZE  # why
               CASE, PLACEMENT and SOLVER shell patterns; FIGURE one of
               the figures above; SIZE the largest difference of that
               figure the line covers, or for the verdict the placed
               run's verdict in double quotes, as the listing writes it
               ("exit 1: LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE #,
               ?"). A line hides its figure alone, up to its size: a
               difference beyond it fails, and so does every other figure
               of the run. The listing gives the line of each difference
               that is not listed. A line that nothing meets is said, so
               that it can go.
  -o OUTDIR    keep every run's folder there (default: a temporary folder,
               removed at the end)

Exit status: 0 when every difference is explained or known, 1 when one is
not (each listed with its case, placement, solver and figure), 2 for a
command line that cannot run.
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
# A probe moves a value that a placement writes in full digits by this
# many units of its last place: more than the turn's arithmetic leaves on
# it, so that the probes' spread bounds that round-off.
ROUNDOFF = 8.0
# A support turned in space is a bar or a spring this many times stiffer
# than the stiffest element at the nodes it holds. The turned placements
# are compared with the case on the same elements along its axes, so how
# nearly they hold does not count; what counts is the round-off by which,
# turned, they reach the directions they leave free (heldalongaxes).
SUPPORT_STIFFNESS = 10.0

PLANE_TYPES = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}
SHELL_TYPES = {6, 8, 9, 10, 11}
LINE_TYPES = {1, 7, 17}   # given a section rotation that turns with the model
GAP, SPRING = 14, 16
BEAM = 7

FIGURES = ("verdict", "RVP.translation", "RVP.rotation", "KRT.force", "KRT.moment", "EIG", "LES", "NSL")


class Refused(Exception):
    """A case or placement this tool cannot carry out, and why."""


# ------------------------------------------------------------------ vectors
def matvec(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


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
    """The rotation by `angle` about `axis`: c I + s [k]x + (1 - c) k k^T;
    about an axis of the coordinates, that axis kept exactly."""
    c, s = math.cos(angle), math.sin(angle)
    for a in range(3):
        if all(axis[b] == 0.0 for b in range(3) if b != a) and axis[a] > 0.0:
            i, j = (a + 1) % 3, (a + 2) % 3
            r = [[0.0] * 3 for _ in range(3)]
            r[a][a] = 1.0
            r[i][i], r[i][j], r[j][i], r[j][j] = c, -s, s, c
            return r
    k = unit(axis)
    cross_k = [[0.0, -k[2], k[1]], [k[2], 0.0, -k[0]], [-k[1], k[0], 0.0]]
    return [[(c if i == j else 0.0) + s * cross_k[i][j] + (1 - c) * k[i] * k[j] for j in range(3)] for i in range(3)]


IDENTITY = [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]
CYCLIC = [[0.0, 0.0, 1.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]  # X to Y, Y to Z, Z to X
QUARTER_Z = [[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]


def turns(plane):
    """The turns tried, in order: (description, matrix, axis: the axis of
    the turns of its kind, None for a general one, "fixed" for one of its
    own). The first is the general one; the others map the axes a case must
    keep onto axes."""
    if plane:
        return [("about Z by %.3f rad" % TURN_ANGLE, turn((0, 0, 1), TURN_ANGLE), (0, 0, 1)),
                ("about Z by a right angle", QUARTER_Z, "fixed")]
    return [("about (%g, %g, %g) by %.3f rad" % (GENERAL_AXIS + (TURN_ANGLE,)), turn(GENERAL_AXIS, TURN_ANGLE), None),
            ("about Z by %.3f rad" % TURN_ANGLE, turn((0, 0, 1), TURN_ANGLE), (0, 0, 1)),
            ("about Y by %.3f rad" % TURN_ANGLE, turn((0, 1, 0), TURN_ANGLE), (0, 1, 0)),
            ("about X by %.3f rad" % TURN_ANGLE, turn((1, 0, 0), TURN_ANGLE), (1, 0, 0)),
            ("X to Y, Y to Z, Z to X", CYCLIC, "fixed")]


def anotherturn(axis, rng):
    """A turn of the same kind as one about `axis` (turns), drawn by `rng`:
    about another general axis, or about the same axis, by another angle
    that takes no axis onto another; a turn of its own is itself."""
    if axis == "fixed":
        return None
    while True:
        angle = rng.uniform(0.3, math.pi - 0.3)
        if abs(math.sin(2.0 * angle)) > 0.3:
            break
    if axis is not None:
        return turn(axis, angle)
    while True:
        k = [rng.uniform(-1.0, 1.0) for _ in range(3)]
        n = math.sqrt(dot(k, k))
        if n <= 1.0 and min(abs(c) for c in k) > 0.2 * n:
            return turn(k, angle)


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


# ----------------------------------------------------- values and their digits
class Num(float):
    """A value of a model file with the text it is written as: as read, or
    as a placement writes it."""

    def __new__(cls, value, text=None):
        x = float.__new__(cls, value)
        x.text = text if text is not None else repr(float(value))
        return x

    def __reduce__(self):
        return (Num, (float(self), self.text))


def mantissa(text):
    t = text.strip().strip('"').lstrip("+-")
    parts = re.split("[eEdD]", t, maxsplit=1)
    exponent = int(parts[1]) if len(parts) > 1 and re.fullmatch(r"[-+]?\d+", parts[1]) else 0
    return parts[0], exponent


def significant(text):
    """The significant digits a number's text shows, as derbin counts them:
    from the first that is not 0 to the last it shows, the zeros that end
    a whole number not counted (they may stand for places); 0 for a zero."""
    m, _ = mantissa(text)
    digits = m.replace(".", "").lstrip("0")
    if "." not in m:
        digits = digits.rstrip("0")
    return len(digits)


def shownfraction(text):
    """Whether a number's text shows a digit behind a point that is not 0
    (derbin reads a coordinate so written to that digit)."""
    m, _ = mantissa(text)
    return "." in m and m.split(".", 1)[1].strip("0") != ""


def sigtext(v, n):
    """v to n significant digits, the zeros that end them shown (a value
    in other units shows the digits the case shows)."""
    text = "%#.*g" % (n, v)
    m, _, e = text.partition("e")
    m = m.rstrip(".")
    return m + ("e" + e if e else "")


def wholetext(v, n):
    """v to n significant digits as a whole mantissa and an exponent
    ("25e-1" for 2.5), no point shown."""
    if v == 0.0:
        return "0"
    e = math.floor(math.log10(abs(v))) - n + 1
    d = round(v / 10.0 ** e)
    if abs(d) >= 10 ** n:
        d, e = round(d / 10), e + 1
    return "%de%d" % (d, e)


def decimals(text):
    """The decimal places a number's text shows (0 for a whole number)."""
    m, exponent = mantissa(text)
    behind = len(m.split(".", 1)[1]) if "." in m else 0
    return max(0, behind - exponent)


def singlehalf(v):
    """Half the spacing of single precision at v (derbin keeps springs'
    matrices, loads and a load case's parameters so); 0 for 0."""
    if v == 0.0 or not math.isfinite(v):
        return 0.0
    _, e = math.frexp(abs(v))
    return math.ldexp(1.0, max(e, -125) - 25)


def halfdigits(v, digits):
    """Half a step of `digits` significant digits at v."""
    if v == 0.0:
        return 0.0
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(v))) - digits + 1)


# ------------------------------------------------------------- model files
def lines(path):
    with open(path, newline="") as f:
        return [ln.strip() for ln in f.read().replace("\r", "\n").split("\n") if ln.strip() != ""]


def fields(line):
    return [x.strip() for x in line.split(",")]


def num(text):
    return Num(float(text), text)


def whole(text):
    return int(float(text))


class Model:
    """A model file set: the files this tool changes as tables (every value
    with its text), the others as they are."""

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
        self.rot = lines(self.files[".rot"]) if ".rot" in self.files else None
        # Per load case of the placed model, the load cases of the case it
        # stands for (an acceleration turned: its parts); None: each its own.
        self.parts = None
        self.turn = IDENTITY
        # The force unit of a placed model against the case's (N to kN: 1e-3).
        self.forces = 1.0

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
            params = [num(x) for x in rec[2:]] + ([Num(1.0, "1")] if per == 6 else [])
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
            props = [num(x) for x in rec[1:]] + ([Num(0.0, "0")] * 2 if not current else [])
            self.groups.append([rec[0], props, [[Num(0.0, "0")] * 6 for _ in range(6)]])
        if current:
            at = 1 + per * n
            for g in range(n):
                for i in range(6):
                    self.groups[g][2][i] = [num(x) for x in fields(ls[at + 6 * g + i])[:6]]

    def accelerationcases(self):
        return [i for i, lc in enumerate(self.loadcases or []) if 1 <= lc[1] <= 6]

    # -------------------------------------------------------------- writing
    def write(self, folder):
        """The model set into `folder`, every value in its text."""
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, "model")

        def text(v):
            return v.text if isinstance(v, Num) else repr(float(v))

        def put(ext, out):
            with open(base + ext, "w", newline="") as f:
                f.write("".join(x + CRLF for x in out))

        tek = ["%d,%d" % (len(self.nodes), len(self.elements))]
        tek += [",".join(text(c) for c in p) for p in self.nodes]
        for t, nd, g in self.elements:
            tek += [str(t), ",".join(str(n) for n in nd) + ",%d" % g]
        put(".tek", tek + self.views)
        if self.vpl is not None:
            put(".vpl", [str(len(self.vpl))] + ["%d,%d,%s" % (n, d, text(v)) for n, d, v in self.vpl])
        for ext, blocks in ((".knk", self.knk), (".ell", self.ell)):
            if blocks is None:
                continue
            out = []
            for b in blocks:
                out.append(str(len(b)))
                out += ["%d,%d,%s" % (n, d, text(v)) for n, d, v in b]
            put(ext, out)
        if self.loadcases is not None:
            out = [str(len(self.loadcases))]
            for name, t, params in self.loadcases:
                out += [name, str(t)] + [text(p) for p in params]
            put(".lcd", out)
        if self.groups is not None:
            out = [str(len(self.groups))]
            for name, props, _ in self.groups:
                out += [name] + [text(p) for p in props]
            for _, _, m in self.groups:
                out += [",".join(text(x) for x in row) for row in m]
            put(".mlt", out)
        if self.rot is not None:
            put(".rot", self.rot + ["0"] * max(0, len(self.elements) - len(self.rot)))
        for ext, path in self.files.items():
            if ext not in (".tek", ".vpl", ".knk", ".ell", ".lcd", ".mlt", ".rot"):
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
# What a value is to derbin, which decides its rounding: a coordinate; an
# entry of a spring's matrix (kept in single precision, its precision read
# from its digits); a value kept in single precision whose digits are not
# read (loads, element loads, a load case's parameters); one kept in
# double precision.
COORD, SPRINGENTRY, SINGLE, DOUBLE = "coordinate", "spring", "single", "double"


class Placement:
    def __init__(self, name, turned=False, offset=0.0, metres=False, digits=None, step=None):
        self.name = name
        self.turned = turned
        self.offset = offset
        self.metres = metres
        self.digits = digits  # 6: coordinates and values to 6 significant digits
        self.step = step      # coordinates to this step (mm)
        # The case's own digits where nothing is turned; else full digits,
        # or the digits named.
        self.own = not turned and not digits and not step

    def halfstep(self, v):
        """The most that writing coordinate v moves it."""
        if self.digits:
            return halfdigits(v, self.digits)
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


class Writer:
    """How placement `p` writes the values it places. For a probe (`rng`)
    of a placement in the case's own digits, a value derbin keeps in single
    precision without reading its digits is moved by a step of that
    precision, and a coordinate written in full digits by a few units of
    its last place (what the arithmetic of the placement leaves on it): the
    probes of a turned placement are turned about another axis instead,
    which rounds every value anew in the placement's own digits."""

    def __init__(self, p, rng=None):
        self.p, self.rng = p, rng

    def sign(self):
        return self.rng.choice((-1.0, 1.0))

    def computed(self, v, kind):
        """A value the placement computes (turned): in its digits."""
        v = float(v)
        if self.p.digits:
            return Num(v, "%.*g" % (self.p.digits, v))
        return Num(v, repr(v))

    def scaled(self, src, f, kind):
        """Value `src` in other units (times f)."""
        if f == 1.0:
            return src
        v = float(src) * f
        if self.rng is not None and kind == SINGLE and v != 0.0:
            # Kept in single precision, its digits not read: rounded
            # otherwise in other units.
            v += self.sign() * 2.0 * singlehalf(v)
            return self.computed(v, kind) if not self.p.own else Num(v, repr(v))
        if not self.p.own:
            return self.computed(v, kind)
        if v == 0.0:
            return src
        n = significant(src.text) if isinstance(src, Num) else 17
        if n >= 15:
            return Num(v, repr(v))
        if kind == COORD and isinstance(src, Num) and not shownfraction(src.text) and n < 6:
            # A whole coordinate of fewer than six digits is exact to
            # derbin (it reads a node's digits behind a point alone): in
            # other units it keeps no digit behind a point either.
            return Num(v, wholetext(v, n))
        return Num(v, sigtext(v, n))

    def coord(self, v, src, size):
        """A coordinate placed at v from `src` as given; `size` the node's
        distance from the origin where the placement lies (the round-off of
        its arithmetic)."""
        if self.p.step:
            step = self.p.step
            places = max(0, -int(math.floor(math.log10(step) + 0.5)))
            return Num(v, "%.*f" % (places, round(v / step) * step))
        if self.p.digits:
            return self.computed(v, COORD)
        if not self.p.own:
            return Num(v, repr(v))
        # Moved or in metres, as the case is typed: a coordinate moved keeps
        # its decimals, one in metres its significant digits.
        if self.p.metres:
            return self.scaled(src, 1e-3, COORD)
        if v == float(src):
            return src
        places = decimals(src.text) if isinstance(src, Num) else 17
        text = "%.*f" % (places, v)
        if len(text.lstrip("-").replace(".", "").lstrip("0")) > 17:
            # More digits than a double holds: in full digits, rounded.
            if self.rng is not None:
                v += self.sign() * ROUNDOFF * EPS * size
            text = repr(v)
        return Num(v, text)


def shownunit(text):
    """The unit of the last digit a number's text shows (of its last that
    is not 0 in a whole number)."""
    m, exponent = mantissa(text)
    if "." in m:
        return 10.0 ** (exponent - len(m.split(".", 1)[1]))
    digits = m.lstrip("0")
    return 10.0 ** (exponent + len(digits) - len(digits.rstrip("0"))) if digits else 1.0


def nodestep(node):
    """The step of the digits a node is written with, as derbin reads them
    (model::noderounding): a coordinate that shows six or more significant
    digits to its last; a shorter one as the node's others are typed, to
    the finest digit they show as their sixth or behind a point where one
    there is not 0; exact (0) where none does. The coarsest of the three."""
    texts = [c.text if isinstance(c, Num) else repr(float(c)) for c in node]
    shown = [(significant(t), shownunit(t), "." in mantissa(t)[0] and mantissa(t)[0].split(".", 1)[1].strip("0") != "")
             for t in texts]
    finest = min([u for n, u, frac in shown if frac or n >= 6] + [math.inf])
    finest = 0.0 if finest == math.inf else finest
    return max(u if n >= 6 else finest for n, u, _ in shown)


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
    length; the load cases of the placed model that each of the case's
    stands for (their results added)."""

    def __init__(self, r, offset, lf, parts=None, ff=1.0):
        self.r, self.offset, self.lf, self.parts, self.ff = r, offset, lf, parts, ff


def heldsets(m):
    held = {}
    for n, d, _ in m.vpl or []:
        if 1 <= d <= 6:
            held.setdefault(n, set()).add(d)
    return held


def partialholds(m, r):
    """The holds that turn `r` takes off the axes: {(node, first freedom
    of the kind, 1 or 4): the held axes of that kind, 0..2}."""
    out = {}
    for n, dofs in sorted(heldsets(m).items()):
        for first in (1, 4):
            axes = sorted(d - first for d in dofs if first <= d < first + 3)
            if axes and axesmap(r, axes) is None:
                out[(n, first)] = axes
    return out


def turnrefused(m, r, static):
    """Why turn `r` cannot be taken for the case, or None."""
    holds = partialholds(m, r)
    if holds and m.loadcases and 1 <= m.loadcases[0][1] <= 6:
        for n, d, v in m.vpl or []:
            if v != 0.0 and (n, 1 if d <= 3 else 4) in holds:
                return "node %d is moved along %s alone in load case 1, a load case of accelerations" % (
                    n, "DX DY DZ RX RY RZ".split()[d - 1])
    if holds and m.knk is None:
        return "nodes held along one or two axes alone, and no nodal loads file"
    for i in m.accelerationcases():
        for n, masses in nodemasses(m.knk[i] if m.knk else []).items():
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


def chooseturn(m, anatype, static):
    """The first turn of `turns` that the case allows, with its name, and
    the reasons the ones before it were passed over."""
    passed = []
    for name, r, axis in turns(anatype in (1, 2)):
        why = turnrefused(m, r, static)
        if why is None:
            return name, r, axis, passed
        passed.append("%s: %s" % (name, why))
    raise Refused("no turn fits: " + "; ".join(passed))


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
    d = [float(b) - float(a) for a, b in zip(m.nodes[nd[0] - 1], m.nodes[nd[1] - 1])]
    if dot(d, d) == 0.0:
        return None
    return unit(d)


# ---------------------------------------------------- supports turned in space
def nodestiffness(m):
    """Per node (1-based) the stiffness of its stiffest element, as a
    translation and as a rotation: a line element's E A / L and 4 E I / L,
    a plane element's E t and E t^3 / 12, a spring's diagonal."""
    out = {}
    for t, nd, g in m.elements:
        if not m.groups or not 1 <= g <= len(m.groups):
            continue
        props, mat = m.groups[g - 1][1], m.groups[g - 1][2]
        e, area = abs(float(props[0])), abs(float(props[3]))
        kt = kr = 0.0
        if t in (1, 7, 14, 17) and len(nd) >= 2 and all(1 <= n <= len(m.nodes) for n in nd[:2]):
            length = math.sqrt(sum((float(a) - float(b)) ** 2 for a, b in zip(m.nodes[nd[0] - 1], m.nodes[nd[1] - 1])))
            if length > 0.0:
                kt = e * area / length
                if t == BEAM:
                    kr = 4.0 * e * max(abs(float(props[8])), abs(float(props[10]))) / length
        elif t in PLANE_TYPES:
            kt = e * area
            if t in SHELL_TYPES:
                kr = e * area ** 3 / 12.0
        elif t == SPRING:
            kt = max(abs(float(mat[i][i])) for i in range(3))
            kr = max(abs(float(mat[i][i])) for i in range(3, 6))
        for n in nd:
            if 1 <= n <= len(m.nodes):
                a, b = out.get(n, (0.0, 0.0))
                out[n] = (max(a, kt), max(b, kr))
    return out


def roundup(v):
    """v rounded up to one significant digit."""
    if v <= 0.0:
        return 1.0
    e = math.floor(math.log10(v))
    d = math.ceil(v / 10.0 ** e - 1e-9)
    return d * 10.0 ** e if d < 10 else 10.0 ** (e + 1)


def heldalongaxes(m, holds, anatype):
    """Model `m` with the holds `holds` (partialholds) made elements along
    the same axes, which turn with it: a translation held along an axis by
    a bar (type 1) along that axis, its far end held in every freedom, a
    rotation by a spring (type 16) that holds that rotation alone; each of
    a group of its own kind (the axes it holds), SUPPORT_STIFFNESS times as
    stiff as the stiffest element at such nodes; a prescribed displacement
    the force of that stiffness in load case 1; and words that say so.

    A bar's stiffness turns in double precision, from its nodes: turned, it
    reaches the directions it leaves free by the round-off of a double
    alone. A spring's matrix is kept in single precision, whose rounding,
    turned, reaches them by some 6e-8 of the spring: a translation left
    free beside a held one is often far softer than that (a plate across
    its plane), a rotation beside a held one is not."""
    q = copy.deepcopy(m)
    stiff = nodestiffness(m)
    kinds = {}
    for (n, first), axes in holds.items():
        kinds.setdefault(n, {})[first] = tuple(axes)
    pattern_nodes = {}
    for n, k in kinds.items():
        pattern_nodes.setdefault((k.get(1, ()), k.get(4, ())), []).append(n)
    largest = [max([s[i] for s in stiff.values()] + [0.0]) for i in (0, 1)]
    # The bars are as long as the case is large, in a whole unit of its
    # length: the digits of a placement tilt them no more than they tilt the
    # case, and their far ends lie no farther off than the case's own nodes.
    length = roundup(Scales(m).size)
    modulus = Scales(m).modulus or 1.0
    freedoms = [f + 1 for f in FREEDOMS.get(anatype, FREEDOMS[3])]
    groups = {}
    words = []
    for pattern, nodes in sorted(pattern_nodes.items()):
        k = []
        for i in (0, 1):
            local = max([stiff.get(n, (0.0, 0.0))[i] for n in nodes] + [0.0])
            k.append(roundup(SUPPORT_STIFFNESS * (local if local > 0.0 else largest[i] if largest[i] > 0.0 else 1.0)))
        bars = springs = None
        if pattern[0]:
            # E A / L = k: the case's stiffest modulus, the area to match.
            props = [Num(modulus), Num(0.0, "0"), Num(0.0, "0"), Num(k[0] * length / modulus)] + \
                [Num(0.0, "0") for _ in range(8)]
            q.groups.append(['"held bars %d"' % (len(groups) + 1), props,
                             [[Num(0.0, "0") for _ in range(6)] for _ in range(6)]])
            bars = len(q.groups)
        if pattern[1]:
            mat = [[Num(0.0, "0") for _ in range(6)] for _ in range(6)]
            for a in pattern[1]:
                mat[3 + a][3 + a] = Num(k[1], "%.0e" % k[1])
            q.groups.append(['"held %d"' % (len(groups) + 1), [Num(0.0, "0") for _ in range(12)], mat])
            springs = len(q.groups)
        groups[pattern] = (bars, springs, k)
        held = []
        if pattern[0]:
            held.append("%s by bars of %.0e" % (" ".join("DX DY DZ".split()[a] for a in pattern[0]), k[0]))
        if pattern[1]:
            held.append("%s by a spring of %.0e" % (" ".join("RX RY RZ".split()[a] for a in pattern[1]), k[1]))
        words.append("%s at %d node%s" % (", ".join(held), len(nodes), "s" if len(nodes) > 1 else ""))
    far = []
    for n, k in sorted(kinds.items()):
        bars, springs, _ = groups[(k.get(1, ()), k.get(4, ()))]
        for a in k.get(1, ()):
            x = m.nodes[n - 1]
            end = list(x)
            v = float(x[a]) + length
            end[a] = Num(v, "%.*f" % (decimals(x[a].text), v) if isinstance(x[a], Num) else repr(v))
            q.nodes.append(end)
            far.append(len(q.nodes))
            q.elements.append((1, [n, len(q.nodes)], bars))
        if springs is not None:
            q.elements.append((SPRING, [n], springs))
    # The constraints so held go; a value prescribed is the force of the
    # bar or the spring in load case 1. The bars' far ends are held.
    q.vpl = []
    loads = {}
    for n, d, v in m.vpl or []:
        first = 1 if d <= 3 else 4
        if (n, first) in holds and d - first in holds[(n, first)]:
            if v != 0.0:
                real = float(v) * 180.0 / FILEPI if d >= 3 else float(v)
                _, _, kk = groups[(kinds[n].get(1, ()), kinds[n].get(4, ()))]
                loads[(n, d)] = loads.get((n, d), 0.0) + kk[0 if d <= 3 else 1] * real
            continue
        q.vpl.append((n, d, v))
    q.vpl += [(n, d, Num(0.0, "0")) for n in far for d in freedoms]
    if loads:
        block = q.knk[0] if q.knk else []
        merged = []
        for n, d, v in block:
            if (n, d) in loads:
                merged.append((n, d, Num(float(v) + loads.pop((n, d)))))
            else:
                merged.append((n, d, v))
        merged += [(n, d, Num(v)) for (n, d), v in sorted(loads.items())]
        q.knk[0] = merged
    return q, "; ".join(words)


# ------------------------------------------------------------ placing
# Unit factors of the group properties (1..12) in metres, by the role of
# the group: a length factor lf turns mm into m (1e-3) and t into kg (1e3).
def propfactors(role, lf, ff=1.0):
    """The same with a force factor ff (N to kN: 1e-3), which takes
    masses with it (kg to t)."""
    mass = ff / lf  # t -> kg
    f = [ff / lf ** 2, 1.0, mass / lf ** 3, lf ** 2, 1.0, 1.0, lf ** 4, lf ** 3, lf ** 4, lf ** 3, lf ** 4, lf ** 3]
    if role == "plane":
        f[3] = lf
    if role == "gap":
        f[5] = lf
    if role == "bar17":
        f[6], f[8] = ff, lf
    return f


def offsetdirection(plane, rng=None):
    """The direction a placement moves the case: the table's, or for a
    probe one drawn by `rng`."""
    if rng is None:
        return list(OFFSET_DIRECTION_PLANE if plane else OFFSET_DIRECTION)
    while True:
        d = [rng.uniform(-1.0, 1.0), rng.uniform(-1.0, 1.0), 0.0 if plane else rng.uniform(-1.0, 1.0)]
        n = math.sqrt(dot(d, d))
        if 0.2 < n <= 1.0:
            return [c / n for c in d]


def place(m, anatype, p, turnr, static, rng=None):
    """Model `m` in placement `p` (`turnr` the case's turn; `static`: the run
    solves the static problem); with `rng`, a probe of that placement:
    each value moved by its rounding there, a placement that moves the
    case moved as far in a direction of `rng`, and one in metres with its
    forces in kN or MN as well (the single precision derbin keeps values
    in rounds them otherwise in other units; their digits stay theirs)."""
    q = copy.deepcopy(m)
    ff = rng.choice((1e-3, 1e3)) if rng is not None and p.metres else 1.0
    q.forces = ff
    w = Writer(p, rng)
    plane = anatype in (1, 2)
    r = turnr if p.turned else IDENTITY
    q.turn = r
    lf = 1e-3 if p.metres else 1.0
    direction = offsetdirection(plane, rng if p.offset else None)
    # A whole number of the case's unit: the coordinates keep their digits.
    offset = [float(round(p.offset * c)) for c in direction]
    roles = grouproles(m)
    if p.metres:
        for g, role in enumerate(roles):
            if len(role - {"spring"}) > 1:
                raise Refused("group %d serves elements of kinds %s, whose properties scale apart" %
                              (g + 1, ", ".join(sorted(role))))
    # Coordinates.
    for i, x in enumerate(m.nodes):
        y = matvec(r, x) if r is not IDENTITY else [float(c) for c in x]
        y = [(y[k] + offset[k]) * lf for k in range(3)]
        size = math.sqrt(dot(y, y))
        q.nodes[i] = [w.coord(y[k], x[k], size) if (r is not IDENTITY or offset[k] or lf != 1.0) else x[k]
                      for k in range(3)]
        if plane:
            # A plane model keeps its plane: z as written, in the units.
            q.nodes[i][2] = Writer(p).scaled(x[2], lf, COORD)
    # Groups: properties in the units, spring matrices turned, and the
    # section rotation of every line element.
    if m.groups is not None:
        for g, (name, props, mat) in enumerate(m.groups):
            role = next(iter(roles[g] - {"spring"}), "line") if roles[g] else "line"
            q.groups[g][1] = [w.scaled(v, f, DOUBLE) if f != 1.0 else v
                              for v, f in zip(props, propfactors(role, lf, ff))]
            if r is IDENTITY and lf == 1.0 or not any(float(x) for row in mat for x in row):
                continue
            s = spring(mat)
            # Forces per length: N/mm to N/m; moments per rad: N mm to N m;
            # their couplings (N per rad) as they are.
            unitf = [1.0 / lf] * 3 + [lf] * 3
            out = [[None] * 6 for _ in range(6)]
            for i in range(6):
                for j in range(6):
                    f = math.sqrt(unitf[i] * unitf[j]) * ff
                    if r is IDENTITY:
                        out[i][j] = w.scaled(s[i][j], f, SPRINGENTRY) if f != 1.0 else s[i][j]
                        continue
                    bi, bj = 3 * (i // 3), 3 * (j // 3)
                    v = sum(r[i - bi][a] * float(s[bi + a][bj + b]) * r[j - bj][b] for a in range(3) for b in range(3))
                    out[i][j] = v * f
            if r is not IDENTITY:
                # The springs that stand for the case's exact supports
                # (heldalongaxes) keep every digit: rounded to the
                # placement's, their stiff term would reach the directions
                # they leave free, which the case holds by nothing.
                exact = name.startswith('"held ')
                for i in range(6):
                    for j in range(i, 6):
                        out[i][j] = out[j][i] = Num(out[i][j], "%.17g" % out[i][j]) if exact else \
                            w.computed(out[i][j], SPRINGENTRY)
            q.groups[g][2] = out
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
            if r is IDENTITY:
                f = lf if d <= 3 else 1.0
                q.vpl.append((n, d, w.scaled(v, f, DOUBLE) if f != 1.0 and v != 0.0 else v))
                continue
            if (n, first) in done:
                continue
            done.add((n, first))
            got = groups[(n, first)]
            vec = [0.0] * 3
            for dd, vv in got:
                real = float(vv) * 180.0 / FILEPI if dd >= 3 else float(vv)
                vec[dd - first] += real * (lf if first == 1 else 1.0)
            turned = matvec(r, vec)
            for a in axesmap(r, sorted({dd - first for dd, _ in got})):
                dd = first + a
                real = turned[a] * FILEPI / 180.0 if dd >= 3 else turned[a]
                q.vpl.append((n, dd, w.computed(real, DOUBLE) if real != 0.0 else Num(0.0, "0")))
    placeloads(m, q, w, r, lf, ff, offset, static)
    return q


def placeloads(m, q, w, r, lf, ff, offset, static):
    """The load cases of `m` placed into `q`: nodal loads and moments
    turned, masses as tensors, accelerations along an axis the turn takes
    off the axes in parts along the turned axes (in a run that solves the
    static problem), values in the units."""
    accel = set(m.accelerationcases())
    if m.loadcases is None:
        return
    cases, knk, ell, parts = [], [], [], []
    for i, (name, t, params) in enumerate(m.loadcases):
        kb = placenodal(m.knk[i] if m.knk and i < len(m.knk) else [], w, r, lf, ff, i in accel)
        eb = placeelementloads(m, m.ell[i] if m.ell and i < len(m.ell) else [], w, lf, ff, i in accel)
        if i not in accel:
            parts.append([len(cases)])
            cases.append([name, t, params])
            knk.append(kb)
            eb is not None and ell.append(eb)
            continue
        axis, angular = (t - 1) % 3, t >= 4
        vec = [0.0] * 3
        vec[axis] = float(params[0]) * (lf if not angular else 1.0)
        turned = matvec(r, vec)
        onto = axesmap(r, [axis])
        if onto is not None or not static:
            # Along an axis still, or its direction read by nothing.
            new = onto[0] if onto is not None else axis
            value = turned[new] if onto is not None else vec[axis]
            components = [(new, value)]
        else:
            components = [(k, turned[k]) for k in range(3) if turned[k] != 0.0]
        centre = [c * lf for c in matvec(r, params[1:4])]
        centre = [centre[k] + offset[k] * lf for k in range(3)]
        mine = []
        for k, value in components:
            pa = params[:]
            if r is IDENTITY:
                pa[0] = w.scaled(params[0], 1.0 if angular else lf, SINGLE)
                if angular:
                    pa[1:4] = [w.scaled(c, lf, SINGLE) if not offset[j] else w.computed(centre[j], SINGLE)
                               for j, c in enumerate(params[1:4])]
            else:
                pa[0] = w.computed(value, SINGLE)
                if angular:
                    pa[1:4] = [w.computed(c, SINGLE) for c in centre]
            mine.append(len(cases))
            cases.append([name, k + 1 + (3 if angular else 0), pa])
            knk.append(kb)
            eb is not None and ell.append(eb)
        parts.append(mine)
    q.loadcases = cases
    if m.knk is not None:
        q.knk = knk
    if m.ell is not None:
        q.ell = ell
    if any(len(p) != 1 for p in parts):
        q.parts = parts


def placenodal(block, w, r, lf, ff, masses):
    """A block of nodal loads (or of masses) placed."""
    out = []
    if masses:
        # t -> kg; t mm2 -> kg m2
        if r is IDENTITY:
            return [(n, d, w.scaled(v, (1.0 / lf if d <= 3 else lf) * ff, DOUBLE)) for n, d, v in block]
        for n, m6 in sorted(nodemasses(block).items()):
            tr, ro = tensor(r, m6[0:3]), tensor(r, m6[3:6])
            vals = [v / lf * ff for v in tr] + [v * lf * ff for v in ro]
            out += [(n, d + 1, w.computed(v, DOUBLE)) for d, v in enumerate(vals) if v != 0.0]
        return out
    if r is IDENTITY:
        # Moments N mm to N m; forces as they are.
        return [(n, d, w.scaled(v, (lf if d >= 4 else 1.0) * ff, DOUBLE) if v != 0.0 else v) for n, d, v in block]
    loads = {}
    for n, d, v in block:
        if 1 <= d <= 6:
            loads.setdefault(n, [0.0] * 6)[d - 1] += float(v)
    for n in sorted(loads):
        f = [c * ff for c in matvec(r, loads[n][0:3])]
        mo = [c * lf * ff for c in matvec(r, loads[n][3:6])]
        out += [(n, d + 1, w.computed(v, DOUBLE)) for d, v in enumerate(f + mo) if v != 0.0]
    return out


def placeelementloads(m, block, w, lf, ff, accelerations):
    """A block of element loads in the units (their local axes turn with
    the elements)."""
    out = []
    for e, d, v in block:
        t = m.elements[e - 1][0] if 1 <= e <= len(m.elements) else 0
        if t in PLANE_TYPES:
            f = 1.0 / lf ** 2
        else:
            f = 1.0 / lf ** 2 if accelerations else 1.0 / lf
        out.append((e, d, w.scaled(v, f * ff, SINGLE) if f * ff != 1.0 else v))
    return out


def shortestside(m):
    """The shortest distance between two nodes of one element (0 where
    there is no element of two nodes or more)."""
    out = math.inf
    for _, nd, _ in m.elements:
        ok = [n for n in nd if 1 <= n <= len(m.nodes)]
        for i in range(len(ok) if len(ok) > 2 else len(ok) - 1):
            a, b = m.nodes[ok[i] - 1], m.nodes[ok[(i + 1) % len(ok)] - 1]
            d = math.sqrt(sum((float(x) - float(y)) ** 2 for x, y in zip(a, b)))
            if d > 0.0:
                out = min(out, d)
    return out if out < math.inf else 0.0


def thinnestshell(m):
    """The thickness of the thinnest shell element (inf where there is none)."""
    out = math.inf
    for t, _, g in m.elements:
        if t in SHELL_TYPES and m.groups and 1 <= g <= len(m.groups):
            th = abs(float(m.groups[g - 1][1][3]))
            if th > 0.0:
                out = min(out, th)
    return out


def roundingstep(m, anatype, p, turnr):
    """The largest step of the digits that placement `p` writes the
    coordinates with, in the case's own unit of length."""
    r = turnr if p.turned else IDENTITY
    lf = 1e-3 if p.metres else 1.0
    direction = offsetdirection(anatype in (1, 2))
    out = 0.0
    for x in m.nodes:
        y = matvec(r, x)
        for k in range(3):
            out = max(out, 2.0 * p.halfstep((y[k] + p.offset * direction[k]) * lf) / lf)
    return out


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
        y, _ = sectionaxes(x, float(m.groups[g - 1][1][5]))
        x2 = matvec(r, x)
        want = matvec(r, y)
        y0, z0 = sectionaxes(x2, 0.0)
        angle = math.degrees(math.atan2(dot(want, z0), dot(want, y0)))
        key = (g, round(angle, 12))
        if key not in made:
            same = [k for k in made if k[0] == g]
            if not same:
                q.groups[g - 1][1][5] = Num(angle)
                made[key] = g
            else:
                name, props, mat = q.groups[g - 1]
                props = props[:]
                props[5] = Num(angle)
                q.groups.append(['"%s"' % ("turned %d-%d" % (g, len(same)))[:20], props, [row[:] for row in mat]])
                made[key] = len(q.groups)
        q.elements[e] = (t, nd, made[key])


def padded(m, anatype, p, turnr):
    """Model `m` with the digits of its coordinates and springs' matrices
    written as finely as placement `p` writes them, where `p` writes them
    finer than the case does: the same values, the precision they tell
    derbin that of the placement (a node typed to 0.1 mm and placed in full
    digits tells derbin of a precision its case does not have, and derbin's
    rules read it). None where nothing is finer."""
    if p.own:
        return None
    q = copy.deepcopy(m)
    changed = False
    r = turnr if p.turned else IDENTITY
    lf = 1e-3 if p.metres else 1.0
    direction = offsetdirection(anatype in (1, 2))
    for i, x in enumerate(m.nodes):
        claim = nodestep(x)
        if claim == 0.0:
            continue
        if p.step:
            step = p.step
        elif p.digits:
            y = matvec(r, x)
            step = max(2.0 * halfdigits((y[k] + p.offset * direction[k]) * lf, p.digits) / lf for k in range(3))
        else:
            step = 0.0
        if step >= claim:
            continue
        changed = True
        if step == 0.0:
            q.nodes[i] = [Num(float(c), "%.16e" % float(c)) for c in x]
        else:
            places = max(0, -int(math.floor(math.log10(step))))
            q.nodes[i] = [c if decimals(c.text) > places else Num(float(c), "%.*f" % (places, float(c))) for c in x]
    if not p.digits:
        # Written in full digits turned.
        for g, (_, _, mat) in enumerate(m.groups or []):
            for i in range(6):
                for j in range(6):
                    c = mat[i][j]
                    if float(c) != 0.0 and significant(c.text) < 15:
                        q.groups[g][2][i][j] = Num(float(c), "%.16e" % float(c))
                        changed = True
    return q if changed else None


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
# The components of a stress record that are no sum of parts: the
# combined stress (the 13th).
COMBINED = 12
STRESSHEAD = 4


def readresults(folder, only=None):
    """What a run wrote: displacements and nodal forces per load case and
    node (6 values, DX .. RZ), the periods, the stresses in the elements'
    axes; a file that is not there is not in it. `only`: the files to read
    ("RVP", ...), else all."""
    res = {}
    base = os.path.join(folder, "model")

    def text(ext):
        path = base + ext
        if only is not None and ext[1:] not in only or not os.path.exists(path):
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
    for ext, per in ((".LES", 26), (".NSL", 13)):
        t = text(ext)
        if t is not None:
            out = []
            for b in blocks(t):
                recs = [b[k:k + STRESSHEAD + per] for k in range(0, len(b), STRESSHEAD + per)]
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
    """The results of a placed run in the case's own axes, units and load
    cases (the parts of a load case added)."""
    rt = transpose(frame.r)
    lf, ff = frame.lf, frame.ff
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
                    a = [x / ff for x in a]
                    c = [x / lf / ff for x in c]
                rows.append(a + c)
            blocksback.append(rows)
        out[key] = blocksback
    for key in ("LES", "NSL"):
        if key in res:
            out[key] = [[rec[:STRESSHEAD] + [v * lf * lf / ff for v in rec[STRESSHEAD:]] for rec in b]
                        for b in res[key]]
    if frame.parts is not None:
        for key in ("RVP", "KRT", "LES", "NSL"):
            if key not in out:
                continue
            if max(max(p) for p in frame.parts) >= len(out[key]):
                continue  # fewer load cases than written: compared as they stand
            out[key] = [addparts([out[key][k] for k in p], key in ("LES", "NSL")) for p in frame.parts]
    return out


def addparts(parts, stresses):
    """The results of a load case from those of its parts."""
    if len(parts) == 1:
        return parts[0]
    total = [rec[:] for rec in parts[0]]
    for b in parts[1:]:
        for rec, other in zip(total, b):
            lo = STRESSHEAD if stresses else 0
            for c in range(lo, len(rec)):
                rec[c] += other[c]
    if stresses:
        per = (len(total[0]) - STRESSHEAD) if total else 0
        for rec in total:
            for c in range(STRESSHEAD + COMBINED, len(rec), 13 if per > 13 else per):
                rec[c] = math.nan  # no sum of its parts: left out
    return total


class Scales:
    """What the results of a case are measured against: its size (the
    diagonal of the box of its nodes), its stiffest material, the distance
    of its sections' farthest fibre from their axis (a beam's I / W, half a
    plate's thickness) and the freedoms its constraints hold."""

    def __init__(self, m):
        xs = [[float(c) for c in n] for n in m.nodes]
        lo = [min(n[k] for n in xs) for k in range(3)] if xs else [0.0] * 3
        hi = [max(n[k] for n in xs) for k in range(3)] if xs else [0.0] * 3
        self.size = math.sqrt(sum((h - l) ** 2 for h, l in zip(hi, lo)))
        self.modulus = max([abs(float(g[1][0])) for g in m.groups or []] + [0.0])
        self.fibre = 0.0
        for g, role in enumerate(grouproles(m)):
            props = [abs(float(v)) for v in m.groups[g][1]]
            if "plane" in role:
                self.fibre = max(self.fibre, props[3] / 2.0)
            if "line" in role:
                # I / W, or half the side of a square of its area where no W
                # is given.
                self.fibre = max([self.fibre, math.sqrt(props[3]) / 2.0] +
                                 [props[i] / props[i + 1] for i in (8, 10) if props[i + 1] > 0.0])
        # A held freedom's displacement is its support's: its prescribed
        # value and the round-off of its reaction over the support's
        # stiffness. The reactions are compared in ".KRT".
        self.held = {(n - 1, d - 1) for n, d, _ in m.vpl or [] if 1 <= d <= 6}


def difference(a, b, scales):
    """The difference of two runs' results by figure and load case:
    {(figure, load case): (difference, where)}; a file in one run only is
    an infinite difference. Each kind of value is measured against the
    largest of its load case, and against what the largest of the other
    kind stands for over the size of the case (a rotation of the largest
    translation over it, a moment of the largest force across it), so that
    a kind that is only round-off in a load case (the moments at pins, the
    translations of a turn) is measured by what it is the round-off of;
    stresses against the largest of their load case and the strain of the
    largest translation over the size of the case."""
    out = {}
    size = scales.size

    def worse(key, d, where):
        if math.isnan(d):
            d = math.inf
        if key not in out or d > out[key][0]:
            out[key] = (d, where)

    for key in sorted(set(a) | set(b)):
        figs = {"RVP": ("RVP.translation", "RVP.rotation"), "KRT": ("KRT.force", "KRT.moment")}.get(key, (key,))
        if key not in a or key not in b:
            for f in figs:
                worse((f, 0), math.inf, "written by one run only")
            continue
        x, y = a[key], b[key]
        if key == "EIG":
            if len(x) != len(y):
                worse(("EIG", 0), math.inf, "%d modes against %d" % (len(x), len(y)))
                continue
            # Each mode on its own: a mode held by next to nothing is known
            # to a few digits where the others are known to twelve.
            fx = [1.0 / p if p > 0 else 0.0 for p in x]
            fy = [1.0 / p if p > 0 else 0.0 for p in y]
            for i, (u, v) in enumerate(zip(fx, fy)):
                if (u == 0.0) != (v == 0.0):
                    d = math.inf
                else:
                    d = abs(u - v) / max(abs(u), abs(v)) if u or v else 0.0
                worse(("EIG", i), d, "mode %d: %.6g Hz against %.6g Hz" % (i + 1, u, v))
            continue
        if len(x) != len(y):
            for f in figs:
                worse((f, 0), math.inf, "%d load cases against %d" % (len(x), len(y)))
            continue
        for lc, (bx, by) in enumerate(zip(x, y)):
            if len(bx) != len(by):
                for f in figs:
                    worse((f, lc), math.inf, "load case %d: %d records against %d" % (lc + 1, len(bx), len(by)))
                continue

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
                    worse((figs[kind], lc), 0.0, "")
                    for n, (rx, ry) in enumerate(zip(bx, by)):
                        for c in cols:
                            if skip and (n, c) in scales.held:
                                continue
                            d = abs(rx[c] - ry[c]) / scale[kind]
                            if not d <= out[(figs[kind], lc)][0]:
                                worse((figs[kind], lc), d, "load case %d, node %d, %s %s: %.9g against %.9g" % (
                                    lc + 1, n + 1, word, "XYZ"[c % 3], rx[c], ry[c]))
                continue
            # The strain that the largest motion stands for: a translation
            # over the size of the case, a rotation at the farthest fibre.
            moved = 0.0
            if "RVP" in a and lc < len(a["RVP"]) and size > 0.0:
                free = [(c, abs(v)) for n, r in enumerate(a["RVP"][lc]) for c, v in enumerate(r)
                        if (n, c) not in scales.held]
                moved = (max([v for c, v in free if c < 3] + [0.0]) +
                         max([v for c, v in free if c >= 3] + [0.0]) * scales.fibre) / size
            big = max([abs(v) for r in bx + by for v in r[STRESSHEAD:] if not math.isnan(v)] +
                      [scales.modulus * moved])
            if big == 0.0:
                continue
            worse((key, lc), 0.0, "")
            for rx, ry in zip(bx, by):
                if rx[:STRESSHEAD] != ry[:STRESSHEAD]:
                    worse((key, lc), math.inf, "load case %d: records of other elements" % (lc + 1))
                    break
                for c, (u, v) in enumerate(zip(rx[STRESSHEAD:], ry[STRESSHEAD:])):
                    if math.isnan(u) or math.isnan(v):
                        continue
                    d = abs(u - v) / big
                    if not d <= out[(key, lc)][0]:
                        worse((key, lc), d, "load case %d, element %d, record (%s), component %d: %.9g against %.9g" % (
                            lc + 1, int(rx[0]), ",".join("%g" % h for h in rx[1:STRESSHEAD]), c + 1, u, v))
    return out


# --------------------------------------------------------------- verdicts
FREEDOM_WORD = re.compile(r"\b[DR][XYZ]\b")
NUMBER = re.compile(r"[-+]?\d+(\.\d+)?(E[-+]?\d+)?")


LIST = re.compile(r"([#?])(?:(?:, | AND )[#?])+")


def keyof(text):
    """A message's words up to its first colon, its numbers "#" and its
    freedoms "?", a list of them one (which modes or nodes a message names
    is the run's round-off, not its verdict)."""
    head = text.split(":", 1)[0]
    key = LIST.sub(r"\1", FREEDOM_WORD.sub("?", NUMBER.sub("#", head)).strip())
    parts = key.split("; ")
    return "; ".join(x for i, x in enumerate(parts) if i == 0 or x != parts[i - 1])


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
        # None: the run states no estimate.
        self.estimate = None
        for m in re.finditer(r"(worst estimated relative error|worst imbalance of reactions and loads) "
                             r"([0-9.]+E[-+][0-9]+)", stdout):
            self.estimate = max(self.estimate or 0.0, float(m.group(2)))
        self.results = readresults(folder) if status == 0 else {}

    def verdict(self):
        # A refused run: its refusal; the warnings before it are what the
        # run met on its way there.
        if self.status != 0:
            return (self.status, self.refusal, ())
        return (self.status, self.refusal, tuple(sorted(self.warnings)))

    def sayverdict(self):
        """The verdict in the words of the listing and of the known list."""
        words = "exit %d" % self.status
        if self.status != 0:
            return words + (": " + self.refusal if self.refusal else "")
        if self.warnings:
            words += ": " + "; ".join(sorted(self.warnings))
        return words


# ------------------------------------------------------------------- runs
class Programs:
    """Program folders, one per run at once: derbin runs with its control
    file in its own folder, and takes its lock there (derbin.lock, a file
    of each folder's own); the program and its data are linked where the
    file system allows it, else copied."""

    def __init__(self, bindir, count, work):
        self.free = []
        self.count = 0  # runs of derbin
        self.lock = threading.Lock()
        for i in range(count):
            folder = os.path.join(work, "program-%d" % i)
            os.makedirs(folder)
            for name in os.listdir(bindir):
                path = os.path.join(bindir, name)
                if name in ("calvorn", "VOD.CTR", "derbin.lock") or not os.path.isfile(path):
                    continue
                try:
                    os.link(path, os.path.join(folder, name))
                except OSError:
                    shutil.copy2(path, folder)
            self.free.append(folder)

    def run(self, model, flags, solver):
        with self.lock:
            folder = self.free.pop()
            self.count += 1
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


# ------------------------------------------------------------- known list
class Known:
    """A line of the known list: the figure of the runs it names, the
    largest difference it covers (the verdict: the placed run's verdict in
    words), why; and the largest difference met."""

    def __init__(self, case, placement, solver, figure, size, why):
        self.case, self.placement, self.solver = case, placement, solver
        self.figure, self.size, self.why = figure, size, why
        self.met = None

    def names(self, case, placement, solver, figure):
        return figure == self.figure and fnmatch.fnmatchcase(case, self.case) and \
            fnmatch.fnmatchcase(placement, self.placement) and fnmatch.fnmatchcase(solver, self.solver)

    def line(self):
        size = '"%s"' % self.size if self.figure == "verdict" else "%.1e" % self.size
        return "%s %s %s %s %s" % (self.case, self.placement, self.solver, self.figure, size)


def splitcomment(line):
    """A line of the known list as its fields and its comment: the comment
    begins at a "#" outside double quotes."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"':
            quoted = not quoted
        elif c == "#" and not quoted:
            return line[:i], line[i + 1:].strip()
    return line, ""


def readknown(path):
    known = []
    if path is None:
        return known
    with open(path) as f:
        for number, ln in enumerate(f, 1):
            body, why = splitcomment(ln.rstrip("\n"))
            words = re.findall(r'"[^"]*"|\S+', body)
            if not words:
                continue
            where = "%s, line %d" % (path, number)
            if len(words) != 5:
                raise Refused("%s: a line of CASE PLACEMENT SOLVER FIGURE SIZE, then # and why: %s" % (
                    where, ln.strip()))
            case, placement, solver, figure, size = words
            if figure not in FIGURES:
                raise Refused("%s: %s is no figure: one of %s" % (where, figure, ", ".join(FIGURES)))
            if figure == "verdict":
                if not (size.startswith('"') and size.endswith('"') and len(size) > 2):
                    raise Refused('%s: the verdict in double quotes, as the listing writes it: %s' % (where, size))
                size = size[1:-1]
            else:
                try:
                    size = float(size)
                except ValueError:
                    raise Refused("%s: %s is no size of a difference" % (where, size))
            if not why:
                raise Refused("%s: no reason after #" % where)
            known.append(Known(case, placement, solver, figure, size, why))
    return known


def knownfor(known, case, placement, solver, figure, size):
    """The line of the known list that covers this difference, and whether
    it covers its size; None where no line names it."""
    named = [k for k in known if k.names(case, placement, solver, figure)]
    for k in named:
        if figure == "verdict" and k.size == size or figure != "verdict" and size <= k.size:
            k.met = size if figure == "verdict" else max(k.met or 0.0, size)
            return k, True
    if named:
        return named[0], False
    return None, False


# ------------------------------------------------------------- judgments
class Finding:
    """The judgment of one figure of a placed run."""

    def __init__(self, status, figure, size, words):
        self.status, self.figure, self.size, self.words = status, figure, size, words


def judge(given, placed, probes, scales, base=None, twins=(), drawn=True, reach=0.0):
    """The judgment of a placed run against the case as given, by figure:
    [Finding]. `probes` are runs of the same placement written again from
    its values moved by their rounding; `base` the placed run they are
    compared with (the placed run itself, or the same placement in another
    solver whose probes stand for it); `twins` pairs of runs of the same
    files by two equation solvers (the case as given, the placement), each
    a draw of the arithmetic alone; `drawn`: the probes draw the
    arithmetic anew (boundof); `reach` the placement's farthest coordinate
    from the origin, in the case's units (roundoff)."""
    floor = roundoff(reach, scales)
    base = base or placed
    verdict = []
    if placed.verdict() != given.verdict():
        flip = [q for q in probes if q.verdict() == given.verdict()]
        if flip:
            verdict = [Finding("explained", "verdict", placed.sayverdict(),
                               "%s, given %s: its rounding decides, a probe ends as given" % (
                                   placed.sayverdict(), given.sayverdict()))]
        else:
            verdict = [Finding("DIFFERS", "verdict", placed.sayverdict(), "%s, given %s" % (
                placed.sayverdict(), given.sayverdict()))]
        # A warning said or not lets no figure go: where both solved, their
        # results are compared all the same.
        if placed.status != 0 or given.status != 0:
            return verdict
    if given.status != 0:
        return [Finding("same", "verdict", "", given.sayverdict())]
    diff = difference(given.results, placed.results, scales)
    # The spread of each figure among the placed run and its probes, each
    # a rounding of the same placement: every pair of them; and between the
    # runs of the same files by two solvers, which draw the arithmetic of
    # the case as given as well.
    spread = {}
    alike = [base] + [q for q in probes if q.status == base.status]
    pairs = [(one, two) for i, one in enumerate(alike) for two in alike[i + 1:]]
    if placed is not base and placed.status == base.status:
        pairs.append((base, placed))
    pairs += [(a, b) for a, b in twins if a.status == 0 and b.status == 0]
    for one, two in pairs:
        for key, (d, _) in difference(one.results, two.results, scales).items():
            spread[key] = max(spread.get(key, 0.0), d)
    other = [q for q in probes if q.status != base.status]
    said = [r.estimate for r in (given, placed) if r.estimate is not None]
    stated = 2.0 * sum(said) if said else None
    worst = {}
    for (figure, lc), (d, where) in diff.items():
        bound = floor + boundof(stated, spread.get((figure, lc), 0.0) if pairs else None, drawn)
        if d <= floor:
            f = Finding("same", figure, d, "")
        elif d <= bound:
            f = Finding("within", figure, d, "%.1e (bound %.1e)" % (d, bound))
        elif other:
            f = Finding("explained", figure, d, "%.1e, not bounded: its rounding changes the verdict (a probe: %s)" % (
                d, other[0].sayverdict()))
        else:
            f = Finding("DIFFERS", figure, d, "%.1e beyond its bound %.1e: %s" % (d, bound, where))
        f.ratio = d / bound if bound > 0.0 else math.inf
        was = worst.get(figure)
        if was is None or RANK[f.status] > RANK[was.status] or \
                RANK[f.status] == RANK[was.status] and f.ratio > was.ratio:
            worst[figure] = f
    return verdict + [worst[f] for f in FIGURES if f in worst]


RANK = {"same": 0, "within": 1, "explained": 2, "known": 3, "DIFFERS": 4}


def roundoff(reach, scales):
    """What any compared value may differ by as round-off alone: FLOOR,
    or as many epsilons of the placement's farthest coordinate over the
    case's size where it lies farther off than the case is large (a case
    moved 10 km carries the rounding of such coordinates in its geometry,
    the same in every probe that lies as far)."""
    if scales.size > 0.0 and reach > scales.size:
        return FLOOR * reach / scales.size
    return FLOOR


def boundof(stated, spread, drawn):
    """What a figure may differ by beyond FLOOR: PROBE_FACTOR times its
    spread among the placed run and its probes, where a probe measured it
    (`spread`, else None), and what both runs state (`stated`, twice their
    estimates; None where neither states one) where the probes do not draw
    the arithmetic anew (`drawn`). A run's estimate covers its arithmetic,
    not the rounding of its data, and every placement rounds its data anew
    (the single precision of loads and springs turned or in other units,
    the digits it writes); the probes of a turned or moved placement draw
    both anew, figure by figure, and measure what they do to each, where
    the estimate, the run's worst, states what they may do to any. A
    probe in other units of force alone leaves the arithmetic of the
    lengths as it was: there the estimate stands for it."""
    if spread is None:
        return stated or 0.0
    return PROBE_FACTOR * spread + (0.0 if drawn else stated or 0.0)


def needsprobes(given, placed, scales, reach=0.0):
    """Whether judging `placed` asks for the probes: its verdict differs,
    or it is solved and a figure differs by more than FLOOR (its bound is
    then the probes' to tighten, boundof)."""
    if placed.verdict() != given.verdict():
        return True
    if given.status != 0:
        return False
    floor = roundoff(reach, scales)
    return any(d > floor for d, _ in difference(given.results, placed.results, scales).values())


# ------------------------------------------------------------------ a case
def flagsof(case):
    with open(os.path.join(case, "flags")) as f:
        return f.read().strip()


def anatypeof(flags):
    return int(flags.split(",")[2])


def solvesstatics(flags):
    f = flags.split(",")
    return len(f) > 5 and f[5].strip() not in ("0", "")


PROBE_SEEDS = 3
PROBE_FACTOR = 5.0


class Case:
    """A case's placements and their runs."""

    def __init__(self, folder, args):
        self.folder, self.args = folder, args
        self.name = os.path.basename(folder)
        self.flags = flagsof(folder)
        self.anatype = anatypeof(self.flags)
        self.static = solvesstatics(self.flags)
        self.model = Model(folder)
        self.scales = Scales(self.model)
        self.held = None  # the case held by elements where a turn takes its supports off the axes
        self.head = ""
        try:
            name, self.turnr, self.turnaxis, passed = chooseturn(self.model, self.anatype, self.static)
            self.head = "%s: turned %s" % (self.name, name)
            if passed:
                self.head += " (not " + "; ".join(passed) + ")"
            holds = partialholds(self.model, self.turnr)
            if holds:
                self.held, words = heldalongaxes(self.model, holds, self.anatype)
                self.head += "; its supports along one or two axes held by elements along them (stiffness in the case's units): " + words
        except Refused as e:
            self.turnr, passed = None, [str(e)]
            self.head = "%s: not turned (%s)" % (self.name, e)
        self.taken, self.skipped = [], []
        for p in PLACEMENTS:
            if p.name not in args.placements:
                continue
            if p.turned and self.turnr is None:
                self.skipped.append((p, passed[0]))
                continue
            base = self.base(p)
            if p.digits or p.step:
                step, side = roundingstep(base, self.anatype, p, self.turnr), shortestside(base)
                if step / 2 >= side / 10:
                    self.skipped.append((p, "its digits, a step of %.3g, move nodes by a tenth of the shortest side "
                                            "of an element, %.3g, or more: another shape" % (step, side)))
                    continue
                thin = thinnestshell(base)
                if step / 2 >= thin / 4:
                    self.skipped.append((p, "its digits, a step of %.3g, move nodes off a shell's plane by a quarter "
                                            "of its thickness, %.3g, or more: another shape, warped" % (step, thin)))
                    continue
            try:
                self.taken.append((p, place(base, self.anatype, p, self.turnr, self.static)))
            except Refused as e:
                self.skipped.append((p, str(e)))

    def base(self, p):
        """The model a placement places: the case, or held by elements."""
        return self.held if p.turned and self.held is not None else self.model

    def reference(self, p):
        return "held" if p.turned and self.held is not None else "given"

    def reach(self, placed):
        """The farthest coordinate of a placed model from the origin, in
        the case's units."""
        lf = 1e-3 if any(p.metres for p, q in self.taken if q is placed) else 1.0
        return max([abs(float(x)) for node in placed.nodes for x in node] + [0.0]) / lf

    def frame(self, p, placed):
        return Frame(placed.turn, p.offset, 1e-3 if p.metres else 1.0, placed.parts, placed.forces)

    def probe(self, p, seed):
        """Placement `p` with its own choices drawn again: turned about
        another axis of its kind, moved in another direction, in metres
        with other forces."""
        rng = random.Random("%s/%s/%d" % (self.name, p.name, seed))
        r = anotherturn(self.turnaxis, rng) if p.turned else None
        return place(self.base(p), self.anatype, p, r if r is not None else self.turnr, self.static, rng)


def runcase(case, args, programs, work, pool):
    """The lines that report case `case` and the entries of its log; the
    runs go to `pool`. The probes of a placement run only where its judgment
    reads them: its results differ, or its verdict does."""
    c = Case(case, args)
    name = c.name
    out, log = [c.head], []
    runs = {}
    first = args.solvers[0]

    def taken(solver):
        # The tool's own check, the case rewritten, with the first solver.
        return [(p, pm) for p, pm in c.taken if p.name != "rewritten" or solver == first]

    for solver in args.solvers:
        folder = os.path.join(work, name, solver)
        for ref, m in (("given", c.model), ("held", c.held)):
            if m is None:
                continue
            d = os.path.join(folder, ref)
            if ref == "given":
                os.makedirs(d)
                for ext, path in m.files.items():
                    shutil.copyfile(path, os.path.join(d, "model" + ext))
            else:
                m.write(d)
            runs[(solver, ref)] = pool.submit(programs.run, d, c.flags, solver)
        for p, pm in taken(solver):
            pdir = os.path.join(folder, p.name)
            pm.write(pdir)
            runs[(solver, p.name)] = pool.submit(programs.run, pdir, c.flags, solver)
    # Every placed run turned back; the probes that their judgments read.
    placed = {}

    def probes(solver, p):
        key = (solver, "probe", p.name)
        if key not in runs:
            runs[key] = []
            for seed in range(PROBE_SEEDS):
                pdir = os.path.join(work, name, solver, "probe-%s-%d" % (p.name, seed))
                pm = c.probe(p, seed)
                pm.write(pdir)
                runs[key].append(pool.submit(probed, pdir, c.frame(p, pm), solver))

    def probed(pdir, frame, solver):
        run = programs.run(pdir, c.flags, solver)
        run.results = turnback(run.results, frame)
        return run

    for solver in args.solvers:
        for p, pm in taken(solver):
            run = runs[(solver, p.name)].result()
            run.results = turnback(run.results, c.frame(p, pm))
            placed[(solver, p.name)] = run
            if p.name == "rewritten":
                continue
            given = runs[(solver, c.reference(p))].result()
            if run.verdict() != given.verdict():
                probes(solver, p)
            elif needsprobes(given, run, c.scales, c.reach(pm)):
                # The spread of the results: the first solver's probes,
                # where it ends alike.
                lead = placed.get((first, p.name))
                probes(solver if lead is None or lead.verdict() != run.verdict() else first, p)
    def judged(solver, p, ref):
        run = placed[(solver, p.name)]
        mine = runs.get((solver, "probe", p.name))
        lead = (first, "probe", p.name)
        twins = []
        for other in args.solvers:
            if other != solver and (other, p.name) in placed:
                twins += [(runs[(solver, c.reference(p))].result(), runs[(other, c.reference(p))].result()),
                          (run, placed[(other, p.name)])]
        drawn = bool(p.turned or p.offset)
        reach = c.reach(dict(c.taken)[p])
        if mine is not None:
            return judge(ref, run, [q.result() for q in mine], c.scales, twins=twins, drawn=drawn, reach=reach)
        if lead in runs and solver != first:
            return judge(ref, run, [q.result() for q in runs[lead]], c.scales, placed[(first, p.name)], twins, drawn,
                         reach)
        return judge(ref, run, [], c.scales, twins=twins, drawn=drawn, reach=reach)

    # Where a placement writes the case to finer digits than the case
    # does, a difference may be that precision's, not the placement's: it
    # is judged again against the case written to those digits.
    findings = {}
    for solver in args.solvers:
        for p, _ in taken(solver):
            findings[(solver, p.name)] = judged(solver, p, runs[(solver, c.reference(p))].result())
            if any(f.status == "DIFFERS" for f in findings[(solver, p.name)]):
                pm = padded(c.base(p), c.anatype, p, c.turnr)
                if pm is not None:
                    d = os.path.join(work, name, solver, "digits-" + p.name)
                    pm.write(d)
                    runs[(solver, "digits", p.name)] = pool.submit(programs.run, d, c.flags, solver)
    for solver in args.solvers:
        for ref, words in (("given", "as given"), ("held", "held along its axes")):
            if (solver, ref) in runs:
                out.append("  %-6s %-26s %s" % (solver, words, runs[(solver, ref)].result().sayverdict()))
        for p, reason in c.skipped:
            out.append("  %-6s %-26s %-9s %s" % (solver, p.name, "skipped", reason))
            log.append(("run", "skipped", name, p.name, solver))
        for p, _ in taken(solver):
            mine = findings[(solver, p.name)]
            words = []
            against = runs.get((solver, "digits", p.name))
            if against is not None:
                ref = against.result()
                mine = judged(solver, p, ref)
                words.append("against the case in its digits (%s)" % ref.sayverdict())
            status = "same"
            for f in mine:
                if f.status == "DIFFERS":
                    k, covers = knownfor(args.knownlist, name, p.name, solver, f.figure, f.size)
                    if k is not None and covers:
                        f.status, f.words = "known", f.words + " [known up to %s: %s]" % (
                            k.line().split(None, 4)[-1], k.why)
                    else:
                        if k is not None:
                            f.words += " [beyond its known %s: %s]" % (k.line().split(None, 4)[-1], k.why)
                        log.append(("fault", name, p.name, solver, f.figure, f.words, f.size))
                if f.status != "same" or f.figure == "verdict" and f.words:
                    words.append("%s %s" % (f.figure, f.words) if f.figure != "verdict" else f.words)
                status = f.status if RANK[f.status] > RANK[status] else status
            log.append(("run", status, name, p.name, solver))
            out.append("  %-6s %-26s %-9s %s" % (solver, p.name, status, "; ".join(words) if words else
                                                  "equal to round-off"))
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
                    lines_, entries = future.result()
                    for ln in lines_:
                        print(ln, flush=True)
                    log.extend(entries)
                except (Refused, ValueError, IndexError) as e:
                    print("%s: not read: %s" % (os.path.basename(case), e), flush=True)
                    log.append(("fault", os.path.basename(case), "-", "-", "-", "not read: %s" % e, None))
    finally:
        if not args.outdir:
            shutil.rmtree(work, ignore_errors=True)
    counts = {}
    for entry in log:
        if entry[0] == "run":
            counts[entry[1]] = counts.get(entry[1], 0) + 1
    print()
    print("runs: " + ", ".join("%d %s" % (counts[k], k) for k in sorted(counts)) +
          "; derbin ran %d times" % programs.count)
    for k in args.knownlist:
        if k.met is None:
            print("known but not met: %s (%s)" % (k.line(), k.why))
    faults = [e for e in log if e[0] == "fault"]
    for e in faults:
        print("DIFFERS: %s %s %s: %s %s" % (e[1], e[2], e[3], e[4], e[5]))
    listable = [e for e in faults if e[6] is not None]
    if listable:
        print("\nTheir lines for the known list, where a difference is a known fault (each with why):")
        for e in listable:
            size = '"%s"' % e[6] if e[4] == "verdict" else "%.1e" % roundup2(e[6])
            print("%s %s %s %s %s  # " % (e[1], e[2], e[3], e[4], size))
    return 1 if faults else 0


def roundup2(v):
    """v rounded up to two significant digits."""
    if not math.isfinite(v) or v <= 0.0:
        return v
    e = math.floor(math.log10(v)) - 1
    return math.ceil(v / 10.0 ** e - 1e-9) * 10.0 ** e


if __name__ == "__main__":
    sys.exit(main())
