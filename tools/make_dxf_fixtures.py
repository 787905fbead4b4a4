#!/usr/bin/python3
"""Writes the DXF drawings the import tests read, with ezdxf (Debian's
python3-ezdxf), an independent DXF writer. The tests read the files
committed in tests/exchange/dxf/; run this only to make them anew:

    /usr/bin/python3 tools/make_dxf_fixtures.py
"""
import pathlib

import ezdxf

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


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for v in VERSIONS:
        shapes(v)
    unitsquare()
    platehole()
    variants()
    tilted()


if __name__ == "__main__":
    main()
