#pragma once
// The combined stress of one end of a line element (bar, gap, beam): the
// one rule by which derbin writes component 13 of every ".LES" record and
// calvorn shows it for a combination of load cases (from the combined
// components, not from the file's combined stresses).
#include <span>

namespace model {

// The stress at the extreme fibre of the section, where the axial stress
// and both bending stresses add whatever their signs, with the shear
// stresses of each plane (a shear force's and the torsion's about the
// axis across it) by the von Mises rule:
//   sqrt((|Sx| + |Sby| + |Sbz|)^2 + 3 (|Sxy| + |Stz|)^2
//        + 3 (|Sxz| + |Sty|)^2 + 3 (|Syz| + |Stx|)^2).
// `s` holds components 1 to 12 of a stress record in file order: Sx, Sy,
// Sz, Sxy, Sxz, Syz, Sbx, Sby, Sbz, Stx, Sty, Stz.
double linecombinedstress(std::span<const double, 12> s);

}  // namespace model
