#pragma once
// The model and work files as the stress stages read them: the element
// table of the ".tek" with its catalogue, the element angles of the ".rot",
// the group properties of the ".MLT", the records of the geometry file
// ".DAT", and the map from geometry records to the model's elements.
#include <array>
#include <string>
#include <vector>

#include "solver/stiffness/geometry.h"
#include "solver/stress/stresstypes.h"

namespace solver::stress {

// Node counts of the element-type catalogue "ELTYP.DAT", entry k for type
// code k. Throws StageError (`line`) for a missing or malformed file, more
// than 26 entries or a node count outside 0..4.
std::vector<int> readcatalogue(const std::string& path, int line);

// Node count of a type code: 2 for a code of 0 or less (as the model file
// is read), the catalogue's count otherwise. Throws StageError for a code
// beyond the catalogue.
int typenodes(const std::vector<int>& catalogue, int type, int line);

// The element table of the model.
struct ModelElements {
  int nnodes = 0;
  int nelements = 0;
  std::vector<Vec3d> xyz;                 // 1..nnodes
  std::vector<int> type;                  // 1..nelements
  std::vector<int> nodecount;             // 1..nelements
  std::vector<std::array<int, 4>> nodes;  // 1..nelements, nodes[0..nodecount-1]
  std::vector<int> group;                 // 1..nelements
};

// Reads the ".tek": counts, coordinates, then per element its type, nodes
// and group (the view lines after the elements are not read). Node numbers
// outside 1..nnodes are refused.
ModelElements readtek(const std::string& path, const std::vector<int>& catalogue, int line);

// The ".rot": one angle (radians) per element, 1..nelements.
std::vector<double> readrot(const std::string& path, int nelements, int line);

// Group properties 1..12 of groups 1..ngroups from the ".MLT" (names
// skipped; the spring matrices after the groups are not read).
struct GroupProps {
  int ngroups = 0;
  std::vector<std::array<double, 13>> prop;  // 0..ngroups, index 1..12
  // Properties of group g; throws StageError (subscript) outside 1..ngroups.
  const std::array<double, 13>& of(int g, int line) const;
};
GroupProps readgroupprops(const std::string& path, int line);
// Only the group count, the first value of the ".MLT".
int readgroupcount(const std::string& path, int line);

// ---- geometry file ----------------------------------------------------------

// The records as the geometry stage writes them.
using Shape = ::solver::GeomShape;
using DatRecord = ::solver::GeomRecord;
// Shape of the record that the geometry stage writes for a type code.
Shape shapeof(int type);
// Number of geometry records of an element of a type: 4 for type 13, 1 for
// a type with a record shape, 0 otherwise (type 15, empty codes).
int recordsof(int type);

struct DatFile {
  int nnodes = 0;
  int halfband = 0;
  int nelemrec = 0;
  std::vector<DatRecord> records;  // in file order
};

// Reads the whole geometry file. Throws StageError (`line`) when it is
// missing, cut short inside a record or holds a type code without a record
// shape.
DatFile readdat(const std::string& path, int line);

// Which element of the model each geometry record belongs to, and which of
// its records it is (0..3 for the triangles of a type-13 element). Checks
// that the records are those of the model's elements, in order; a
// geometry file of another model throws StageError (`line`).
struct RecordMap {
  std::vector<int> element;  // per record, 0-based record index
  std::vector<int> part;
};
RecordMap maprecords(const DatFile& dat, const ModelElements& model, int line);

}  // namespace solver::stress
