#!/usr/bin/python3
"""Writes the DXF drawings the import tests read, with ezdxf (Debian's
python3-ezdxf), an independent DXF writer. The tests read the files
committed in tests/exchange/dxf/; run this only to make them anew:

    /usr/bin/python3 tools/make_dxf_fixtures.py
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from arguments import parser  # noqa: E402

if __name__ == "__main__":
    parser(__doc__).parse_args()

import ezdxf  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "exchange" / "dxf"

# One drawing per header version, AC1009 (R12) to AC1032 (R2018).
VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def shapes(version):
    """Every entity kind the import reads, in a fixed order."""
    doc = ezdxf.new(version)
    doc.layers.add("Plate, top")
    doc.layers.add("Edges")
    # A block with a base point, holding a circle, an arc and a line; one
    # INSERT of it, which the import passes over.
    hole = doc.blocks.new("HOLE", base_point=(100, 0, 0))
    hole.add_circle((0, 0), radius=0.5)
    hole.add_arc((0, 0), radius=1, start_angle=0, end_angle=90)
    hole.add_line((0, 0, 0), (1, 0, 0))
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (10, 0, 0), dxfattribs={"layer": "Plate, top"})
    msp.add_line((0, 0, 0), (0, 2.9, 0), dxfattribs={"layer": "Edges"})
    msp.add_arc((5, 0, 0), radius=1, start_angle=0, end_angle=90,
                dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_arc((0, 0), radius=3, start_angle=350, end_angle=10)
    msp.add_circle((0, 0), radius=2)
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (0, 1, 0)], dxfattribs={"layer": "Plate, top"})
    msp.add_3dface([(0, 0, 5), (2, 0, 5), (2, 1, 5), (0, 1, 5)], dxfattribs={"layer": "Edges"})
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    msp.add_blockref("HOLE", (50, 50))
    if version != "R12":  # SPLINE came with R13
        msp.add_open_spline([(0, 0, 0), (1, 1, 0), (2, 0, 0), (3, 1, 0)], degree=3)
        # Fit points and control points, as CAD programs write a fitted spline.
        spline = msp.add_spline([(0, 0, 0), (1, 2, 0), (2, 0, 0), (3, 2, 0), (4, 0, 0)])
        spline.control_points = [(0, 0, 0), (0.5, 3, 0), (2, -1, 0), (3.5, 3, 0), (4, 0, 0)]
        spline.knots = [0, 0, 0, 0, 0.5, 1, 1, 1, 1]
    doc.saveas(OUT / f"shapes_{version.lower()}.dxf")


def unitsquare():
    doc = ezdxf.new("R2000")
    doc.layers.add("Skin")
    doc.modelspace().add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)],
                                dxfattribs={"layer": "Skin"})
    doc.saveas(OUT / "unitsquare.dxf")


def platehole():
    """A square plate 200 x 200 with a hole of radius 20 in its middle, as
    3DFACE quadrilaterals: 32 around the hole, 8 from the hole to the edge."""
    import math
    doc = ezdxf.new("R2000")
    doc.layers.add("Plate")
    msp = doc.modelspace()
    around, out, radius, half = 32, 8, 20.0, 100.0

    def point(i, j):
        a = 2 * math.pi * i / around
        c, s = math.cos(a), math.sin(a)
        edge = half / max(abs(c), abs(s))  # where the ray meets the square
        t = (j / out) ** 1.5  # finer next to the hole
        r = radius + t * (edge - radius)
        return (round(r * c, 9), round(r * s, 9), 0.0)

    for i in range(around):
        for j in range(out):
            msp.add_3dface([point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)],
                           dxfattribs={"layer": "Plate"})
    doc.saveas(OUT / "platehole.dxf")


def variants():
    """The R2000 drawing with CR LF line ends, and with its entity and
    section names in lower case."""
    text = (OUT / "shapes_r2000.dxf").read_text()
    (OUT / "shapes_crlf.dxf").write_bytes(text.replace("\n", "\r\n").encode())
    lines = text.split("\n")
    for i in range(0, len(lines) - 1, 2):
        if lines[i].strip() == "0":
            lines[i + 1] = lines[i + 1].lower()
    (OUT / "shapes_lower.dxf").write_text("\n".join(lines))


def tilted():
    """Arcs and a circle in planes that are not the x-y plane: their centres
    and angles are in the entity's own coordinate system (the arbitrary
    axis). Prints the world points ezdxf gives for the angles the import
    places (start, end and middle of each arc; a circle as two halves)."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    n = (0.6, 0.0, 0.8)
    near_z = (0.01, 0.005, 1.0)  # the other branch of the arbitrary axis
    entities = [
        msp.add_circle((1, 2, 3), radius=2, dxfattribs={"extrusion": (1, 0, 0)}),
        msp.add_arc((0, 0, 5), radius=3, start_angle=30, end_angle=120, dxfattribs={"extrusion": n}),
        msp.add_arc((4, -1, 2), radius=1.5, start_angle=300, end_angle=45, dxfattribs={"extrusion": near_z}),
    ]
    doc.saveas(OUT / "tilted.dxf")
    for e in entities:
        if e.dxftype() == "CIRCLE":
            arcs = [(0, 180), (180, 360)]
        else:
            arcs = [(e.dxf.start_angle, e.dxf.end_angle)]
        for a1, a2 in arcs:
            mid = (a1 + (a2 + 360 if a2 < a1 else a2)) / 2
            pts = list(e.vertices([a1, a2, mid]))
            print("{" + ", ".join("{%.9g, %.9g, %.9g}" % tuple(p) for p in pts) + "},")


# ---- drawings with what the writer computes for them ----------------------
#
# Each of these drawings comes with <name>.expect: one line per graphic
# entity the import should make, in the order it makes them, as ezdxf
# computes them: "L" and the two ends of a straight line, "A" and the two
# ends and the middle of an arc (the ends of an arc may come in either
# order).


def fmt(p):
    return " ".join("%.9g" % c for c in p)


class Expect:
    def __init__(self):
        self.lines = []

    def line(self, a, b):
        self.lines.append("L " + fmt(a) + " " + fmt(b))

    def arc(self, arc):
        """An ARC entity of ezdxf (a virtual one, in world coordinates)."""
        a1, a2 = arc.dxf.start_angle, arc.dxf.end_angle
        mid = (a1 + (a2 + 360 if a2 < a1 else a2)) / 2
        p1, p2, pm = arc.vertices([a1, a2, mid])
        self.lines.append("A " + fmt(p1) + " " + fmt(p2) + " " + fmt(pm))

    def entity(self, e):
        """A LINE, ARC, or an outline that ezdxf breaks into lines and arcs."""
        kind = e.dxftype()
        if kind == "LINE":
            self.line(e.dxf.start, e.dxf.end)
        elif kind == "ARC":
            self.arc(e)
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            for v in e.virtual_entities():
                self.entity(v)
        else:
            raise ValueError(kind)

    def save(self, name):
        (OUT / name).write_text("\n".join(self.lines) + "\n")


def polyline_r12():
    """R12 POLYLINEs: an open outline of 7 vertices (6 segments), a closed
    one with a bulge (an arc of 90 degrees and one of -180), and a 3D one."""
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    ex = Expect()
    frame = [(0, 0), (0, 3), (2, 4), (4, 3), (4, 0), (6, 0), (6, 3)]
    ex.entity(msp.add_polyline2d(frame, dxfattribs={"layer": "Frame"}))
    outline = msp.add_polyline2d([(10, 0, 0, 0, 0), (14, 0, 0, 0, 0.414213562), (16, 2, 0, 0, 0),
                                  (16, 4, 0, 0, -1), (10, 4, 0, 0, 0)], format="xyseb", close=True)
    ex.entity(outline)
    poly3d = msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    pts = [v.dxf.location for v in poly3d.vertices]
    for a, b in zip(pts, pts[1:]):
        ex.line(a, b)
    doc.saveas(OUT / "polyline_r12.dxf")
    ex.save("polyline_r12.expect")


def lwpolyline():
    """LWPOLYLINEs: a closed outline with a bulge, an open one in a tilted
    plane at an elevation, and one that repeats a vertex (a segment of
    length 0, left out)."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    ex = Expect()
    ex.entity(msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 1), (10, 5, 0, 0, 0), (0, 5, 0, 0, 0)],
                                 format="xyseb", close=True))
    ex.entity(msp.add_lwpolyline([(1, 1, 0, 0, -0.5), (3, 1, 0, 0, 0), (3, 4, 0, 0, 0)], format="xyseb",
                                 dxfattribs={"elevation": 2.5, "extrusion": (0.6, 0.0, 0.8)}))
    ex.entity(msp.add_lwpolyline([(0, 10), (5, 10), (5, 10), (5, 15)]))
    doc.saveas(OUT / "lwpolyline.dxf")
    # ezdxf gives the segment of length 0 as a line from a point to itself.
    ex.lines = [l for l in ex.lines if not (l.startswith("L ") and l.split()[1:4] == l.split()[4:7])]
    ex.save("lwpolyline.expect")


def spline():
    """SPLINEs: an open cubic one of six control points, a rational one,
    and one of fit points only. The points the import takes on a curve:
    per knot span 16 / spans parameters (at least 4), evenly spaced, and
    the end of the curve."""
    from ezdxf.math import BSpline
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    ex = Expect()
    open_ = msp.add_open_spline([(0, 0, 0), (1, 2, 0), (2, 0, 1), (3, 2, 0), (4, 1, 0), (5, 3, 0)], degree=3)
    rational = msp.add_rational_spline([(0, 0, 0), (2, 2, 0), (4, 0, 0)], weights=[1, 3, 1], degree=2)
    fitted = msp.add_spline([(0, 5, 0), (1, 6, 0), (2, 5, 0), (3, 6, 0)])
    for s in (open_, rational):
        knots = list(s.knots)
        p = s.dxf.degree
        n = len(s.control_points)
        weights = list(s.weights) or None
        curve = BSpline(s.control_points, order=p + 1, knots=knots, weights=weights)
        spans = [k for k in range(p, n) if knots[k + 1] > knots[k]]
        per = max(4, -(-16 // len(spans)))
        ts = [knots[k] + (knots[k + 1] - knots[k]) * i / per for k in spans for i in range(per)]
        ts.append(knots[spans[-1] + 1])
        pts = [curve.point(t) for t in ts]
        for a, b in zip(pts, pts[1:]):
            ex.line(a, b)
    fit = list(fitted.fit_points)
    for a, b in zip(fit, fit[1:]):
        ex.line(a, b)
    doc.saveas(OUT / "spline.dxf")
    ex.save("spline.expect")


def insert():
    """A block with a base point, holding a line, an arc and a closed
    outline with a bulge, inserted with an offset, a rotation and a scale,
    mirrored, and as an array of 2 x 2; a block of lines only inserted with
    scales that differ (held: lines stay lines), and the first block so
    (not held: its arc would be an ellipse). A block that inserts another
    block on layer 0."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    ex = Expect()
    frame = doc.blocks.new("FRAME", base_point=(1, 1, 0))
    frame.add_line((1, 1), (3, 1), dxfattribs={"layer": "0"})
    frame.add_arc((3, 2), radius=1, start_angle=-90, end_angle=90)
    frame.add_lwpolyline([(1, 3, 0, 0, 0.5), (3, 3, 0, 0, 0), (3, 4, 0, 0, 0)], format="xyseb", close=True)
    bars = doc.blocks.new("BARS", base_point=(0, 0, 0))
    bars.add_line((0, 0), (1, 0))
    bars.add_line((1, 0), (1, 1, 2))
    nest = doc.blocks.new("NEST", base_point=(0, 0, 0))
    nest.add_blockref("BARS", (10, 0), dxfattribs={"rotation": 90})
    placed = [
        msp.add_blockref("FRAME", (100, 50, 5), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2, "zscale": 2,
                                                            "layer": "Walls"}),
        msp.add_blockref("FRAME", (0, -20), dxfattribs={"xscale": -1.5, "yscale": 1.5, "zscale": 1.5}),
        msp.add_blockref("BARS", (50, 0), dxfattribs={"xscale": 2, "yscale": 3, "zscale": 1, "rotation": 45}),
        msp.add_blockref("NEST", (0, 100), dxfattribs={"xscale": 2, "yscale": 2, "zscale": 2}),
    ]
    array = msp.add_blockref("BARS", (-50, 0))
    array.dxf.column_count, array.dxf.row_count = 2, 2
    array.dxf.column_spacing, array.dxf.row_spacing = 5, 7
    placed.append(array)
    msp.add_blockref("FRAME", (200, 0), dxfattribs={"xscale": 1, "yscale": 2, "zscale": 1})  # refused

    def expand(ins):
        for e in ins.virtual_entities():
            if e.dxftype() == "INSERT":
                yield from expand(e)
            else:
                yield e

    for ins in placed:
        copies = list(ins.multi_insert()) if ins.mcount > 1 else [ins]
        for one in copies:
            for e in expand(one):
                ex.entity(e)
    doc.saveas(OUT / "insert.dxf")
    ex.save("insert.expect")


def hatchtext():
    """Two lines, two hatches, three texts and a dimension-free MTEXT: the
    lines are read, the rest named with their counts."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_line((0, 0), (5, 0))
    for x in (0, 10):
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(x, 0), (x + 5, 0), (x + 5, 5), (x, 5)], is_closed=True)
    for i in range(3):
        msp.add_text("Note %d" % i).set_placement((i, 8))
    msp.add_mtext("Drawn by hand")
    msp.add_line((0, 0), (0, 5))
    doc.saveas(OUT / "hatchtext.dxf")


def empty():
    """A drawing without entities."""
    ezdxf.new("R2000").saveas(OUT / "empty.dxf")


def frame():
    """A plane frame of three bays and three storeys as LINEs in the x-z
    plane: 12 columns and 9 beams between 16 points, bay 4000, storey
    3000."""
    doc = ezdxf.new("R2000")
    doc.layers.add("Frame")
    msp = doc.modelspace()
    for i in range(4):
        for j in range(3):
            msp.add_line((4000 * i, 0, 3000 * j), (4000 * i, 0, 3000 * (j + 1)), dxfattribs={"layer": "Frame"})
    for j in range(1, 4):
        for i in range(3):
            msp.add_line((4000 * i, 0, 3000 * j), (4000 * (i + 1), 0, 3000 * j), dxfattribs={"layer": "Frame"})
    doc.saveas(OUT / "frame.dxf")


def framedeck():
    """A portal of LINEs in the x-z plane (two columns 3000 high, a beam
    4000 long) carrying a deck of two 3DFACEs at the beam's height, 4000 by
    2000 each side by side along y: the frame and the deck share the beam's
    line."""
    doc = ezdxf.new("R2000")
    doc.layers.add("Frame")
    doc.layers.add("Deck")
    msp = doc.modelspace()
    for x in (0, 4000):
        msp.add_line((x, 0, 0), (x, 0, 3000), dxfattribs={"layer": "Frame"})
    msp.add_line((0, 0, 3000), (4000, 0, 3000), dxfattribs={"layer": "Frame"})
    for y in (0, 2000):
        msp.add_3dface([(0, y, 3000), (4000, y, 3000), (4000, y + 2000, 3000), (0, y + 2000, 3000)],
                       dxfattribs={"layer": "Deck"})
    doc.saveas(OUT / "framedeck.dxf")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for v in VERSIONS:
        shapes(v)
    unitsquare()
    platehole()
    variants()
    tilted()
    polyline_r12()
    lwpolyline()
    spline()
    insert()
    hatchtext()
    empty()
    frame()
    framedeck()


if __name__ == "__main__":
    main()
