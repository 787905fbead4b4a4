#pragma once
// The element types: for every type code the family whose routines serve
// it, its node count, the shape and number of its records in the solver's
// geometry file, the parts its stiffness, masses and stresses are made of,
// and the traits that follow (a beam, a shell, a gap, rotations at its
// nodes). The solver's stages and calvorn read the type of an element here
// and nowhere else; the catalogue files "ELTYP.DAT" and "ELDES.DAT" give
// each code its name, node count and description.
//
// Each floor of the solver keeps one record per family of what it does
// with an element (a ByKind table, below), looked up from the family here:
//   the record layout in the geometry file   solver/core/geomfile.cpp (by shape)
//   the lumped masses                        solver/elements/masses.cpp
//   the geometry records                     solver/stiffness/geometry.cpp
//   the stiffness routine                    solver/stiffness/elemsteps.cpp
//   the element loads                        solver/static/elementloads.cpp
//   the nodal stresses                       solver/stress/nodalstress.cpp
// Inside a family its parts choose their kinds the same way (LinePart,
// MembraneKind, BendingKind).
#include <cstddef>

namespace model {

// The families of element routines.
enum class Family {
  None,       // no element (0, 15 and codes without one)
  Line,       // two-node line elements, one record each (1, 7, 14, 17)
  Triangle,   // three-node plane elements (2, 3)
  Triangles,  // four-node plane element of four triangle records (13)
  Quad,       // four-node membranes and shells (4, 5, 6, 8 to 12)
  Spring,     // one-node spring (16)
  Count,      // the number of families: a new family goes above this one
};

// The record shape of a type in the geometry file, which is also its
// family of element routines.
enum class GeomShape {
  None,
  Line,
  Triangle,
  Quad,
  Spring,
  Count,  // the number of shapes: a new shape goes above this one
};

// What a two-node line element is made of.
enum class LinePart {
  None,
  Bar,      // axial stiffness only (1)
  Beam,     // axial, bending in one or two planes, torsion (7)
  Gap,      // an axial bar while closed; no stiffness in the stiffness stage (14)
  Tension,  // axial with lateral stiffness (17)
  Count,    // the number of parts: a new part goes above this one
};

// A table with one entry per kind of such an enumeration (Family,
// GeomShape, LinePart) names the kind of each entry, and a check at compile
// time holds the entries to the order of the kinds, so that a kind
// inserted, an entry left out or two entries swapped do not compile:
//   constexpr ByKind<Family, T> kTable[] = {{Family::None, ...}, {Family::Line, ...}, ...};
//   static_assert(oneperkind(kTable), "one entry per family, in their order");
// The entry of kind k is bykind(kTable, k), entry k of the table.
template <class E, class T>
struct ByKind {
  E kind;
  T value;
};

// Whether entry i of `table` is the entry of kind i, for every kind up to
// E::Count.
template <class E, class T, std::size_t N>
constexpr bool oneperkind(const ByKind<E, T> (&table)[N]) {
  if (N != static_cast<std::size_t>(E::Count)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].kind) != i) return false;
  return true;
}

template <class E, class T, std::size_t N>
constexpr const T& bykind(const ByKind<E, T> (&table)[N], E kind) {
  return table[static_cast<std::size_t>(kind)].value;
}

// The in-plane part of a plane element.
enum class Membrane {
  None,
  Triangle,           // constant strain (2, 3, the triangles of 13)
  Isoparametric,      // bilinear on the element's map (4, and shells 6, 8, 11)
  IncompatibleModes,  // rectangle with the modes 1-xi^2, 1-eta^2 condensed (5, 9, 10)
  Rectangle,          // bilinear rectangle (12)
};

// The bending part of a four-node shell.
enum class Bending {
  None,
  ThickPlate,          // bilinear rotations with transverse shear (6)
  Polynomial,          // 12-term polynomial on the map (8)
  AssumedMoment,       // hybrid plate (9)
  AssumedMomentShear,  // hybrid plate with the shear flexibility (10)
  PlateTable,          // 12-term polynomial from "PLAT.ELM" (11)
};

struct ElementType {
  Family family = Family::None;
  GeomShape shape = GeomShape::None;
  int nodes = 0;    // nodes of the element
  int records = 0;  // its records in the geometry file
  // The share of the element that one record carries: 1/2 for the four
  // triangles of type 13, which cover the element twice.
  double share = 1.0;
  LinePart line = LinePart::None;
  Membrane membrane = Membrane::None;
  Bending bending = Bending::None;
  // Takes element loads (distributed loads, wave loads); 15, 16 and 17
  // take none.
  bool loads = false;
  // Computed as a type-2 triangle, with a notice once per run that the
  // type itself is not supported (3).
  bool unsupported = false;
  // A four-node element of this type whose two adjacent corners are one
  // node is computed as the triangle of its three nodes: its membrane the
  // constant-strain triangle (4, 5, 12), its plate the assumed moments over
  // the triangle's area and along its three edges (9, 10). A type without
  // a sound triangle refuses such an element: 8 and 11, whose plate
  // polynomial cannot be fitted to a corner without extent; 6, whose
  // transverse shear would be taken off the triangle's centre, nearer the
  // repeated node; 13, whose triangles would have no area.
  bool astriangle = false;

  // A member: a line element between two nodes with an axis and a length,
  // whose mass and loads are spread along it (1, 7, 14, 17).
  constexpr bool member() const { return family == Family::Line; }
  // A beam: bending in two planes and torsion, end moments under the loads
  // along it, rotary inertia in its masses (7).
  constexpr bool beam() const { return line == LinePart::Beam; }
  // A gap: an axial bar while it is closed, which the gap iteration opens
  // and closes; the stiffness stage adds nothing for it (14).
  constexpr bool gap() const { return line == LinePart::Gap; }
  // Has end stresses in the line-element stage (bars, beams and gaps; the
  // type-17 bar has none).
  constexpr bool endstresses() const { return beam() || gap() || line == LinePart::Bar; }
  // A shell: a plate bending part beside its membrane (6, 8 to 11).
  constexpr bool shell() const { return bending != Bending::None; }
  // Needs the rotations of its nodes: beams and shells.
  constexpr bool rotations() const { return beam() || shell(); }
  // Lumps masses at its nodes (every element but the spring).
  constexpr bool masses() const { return family != Family::None && family != Family::Spring; }
  // Takes its stiffness from its group's 6 x 6 matrix instead of a modulus
  // and a section (16).
  constexpr bool groupmatrix() const { return family == Family::Spring; }
};

// The largest type code with an element.
inline constexpr int kLastElementType = 17;

// The type of a code; 0, 15 (drawn, never analysed) and every code
// without an element give a type of no shape and no records.
const ElementType& elementtype(int code);

}  // namespace model
