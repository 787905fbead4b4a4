#pragma once
// DXF import: an ASCII DXF drawing read as group-code / value pairs; LINE,
// ARC, CIRCLE, SPLINE, LWPOLYLINE, POLYLINE/VERTEX and 3DFACE entities, and
// the blocks INSERTs place, become graphic entities, meshed lines and faces
// in the temporary tables, patch records and groups named after layers.
// No Qt here: the options dialog and the File menu command live in
// dxfinterface.h.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/startup.h"

namespace exchange {

// ---- group-code / value pairs ---------------------------------------------

// One pair of lines: the group code and its value, each a whole line with
// the blanks and line end around it dropped. `line` is the line number of
// the code line, from 1. The value points into the text the pairs were
// read from, which must outlive them.
struct DxfPair {
  int code = 0;
  std::string_view value;
  int line = 0;
};

// Splits the text of an ASCII DXF file into pairs. Lines end in CR LF or
// LF; a byte-order mark at the start is skipped. A code line that is not a
// whole number, a code line without its value line, or a binary DXF file is
// refused: false, with `error` saying where. The pairs end at the pair
// 0 / EOF; `ended` (when given) says whether the text held it.
bool readdxfpairs(std::string_view text, std::vector<DxfPair>& pairs, std::string& error,
                  bool* ended = nullptr);

// A value read as a number; a value that is not a number reads as 0.
double dxfnumber(std::string_view value);

// ---- options ----------------------------------------------------------------

// Entity kinds of the option table `dxfsettings`: row k holds the import
// switch in column 0 (1 = import) and the element type code in column 1
// (0 = "None", no mesh); cell (0, 0) holds the maximum element size.
enum DxfKind { kDxfFace = 1, kDxfLine = 2, kDxfCircle = 3, kDxfArc = 4 };

// Node count of the element types that kind k is meshed with: 3 for
// 3DFACE, 2 for the others.
int dxfkindnodes(int kind);

inline constexpr const char* kDxfNumberRequired = "Numerical input required";
inline constexpr const char* kDxfSizePositive = "Give a Value larger than 0";
// What the size field is set back to after a refusal.
inline constexpr const char* kDxfSizeReset = "1000";

// Checks the maximum element size as typed: empty when it is a number
// greater than 0 (stored in `size` when given), else the message to show.
std::string checkdxfsize(std::string_view text, double* size = nullptr);

// ---- work values shared by the entity readers ----------------------------------

struct DxfWork {
  // Layer of the current entity (group code 8); "0" until one is read.
  std::string dxflayer = "0";
  // The entity's coordinate system: columns Ax (frame11..31), Ay
  // (frame12..32) and N (frame13..33); the first digit is the row. The
  // extrusion direction is read into N before `arbitraryaxis`.
  double frame11 = 1, frame21 = 0, frame31 = 0;
  double frame12 = 0, frame22 = 1, frame32 = 0;
  double frame13 = 0, frame23 = 0, frame33 = 1;
  // Input (entity coordinates) and output (world coordinates) of `ocstowcs`.
  double e1x = 0, e2x = 0, e3x = 0;
  double curx = 0, cury = 0, curz = 0;
  // First and second point (codes 10/20/30 and 11/21/31). x and y are not
  // reset between entities: an entity that omits them keeps the last ones.
  double dx1 = 0, dy1 = 0, dz1 = 0, dx2 = 0, dy2 = 0, dz2 = 0;
};

// The arbitrary-axis rule of the DXF format: from the extrusion direction
// in frame13..33, the unit normal N and the axes Ax, Ay of the entity's
// coordinate system. A zero direction gives the world axes.
void arbitraryaxis(DxfWork& w);
// curx, cury, curz = the point e1x, e2x, e3x of the entity's coordinate
// system in world coordinates.
void ocstowcs(DxfWork& w);
// Number of divisions of a line or curve of the given length: its length
// over the maximum element size, rounded up (no division longer than the
// size), at least 1. A size that is not a number greater than 0 gives 1.
int divisioncount(double length, double maxsize);
// The same for the line between two points.
int segmentcount(double x1, double y1, double z1, double x2, double y2, double z2,
                 double maxsize);
// The group named after `layer` (exact text; the last of equal names), made
// when there is none with the properties of a new model's first group.
// Returns the group number, or 0 when the group table is full.
int layergroup(model::Model& m, std::string_view layer);

// ---- the import ---------------------------------------------------------------

// Meshes the patch being defined (`patchsides`, `current.patchkind`) from the
// temporary graphic entities into the temporary nodes and elements, with the
// given element type and group. Returns false when it could not (it has
// told the user why); the import then stops and leaves everything as it was.
using DxfMesher = std::function<bool(model::Document& p, int elemtype, int group)>;

struct DxfImport {
  bool ok = false;
  std::string message;  // when not ok: why nothing was imported
  // When ok: what was read (entities, the mesh, the coincident nodes
  // merged), then what was not (entity kinds with their counts, kinds
  // switched off, INSERTs left out), each one message.
  std::vector<std::string> notices;
  // What was added: temporary graphic entities, temporary nodes and
  // elements (after the merge), patches and groups; nodes merged.
  int graphics = 0, tmpnodes = 0, tmpelements = 0, patches = 0, groups = 0, merged = 0;
};

// Reads a DXF drawing with the options of `dxfsettings` into the temporary
// tables (emptied first), the patch table and the groups. LINE, ARC,
// CIRCLE and 3DFACE are read when their kind is switched on, and meshed
// when an element type is chosen for their kind (a LINE and an ARC as one
// line patch each, a CIRCLE's two halves as one, divided by the maximum
// element size along their length); SPLINE (a
// chain of lines through points on the curve), LWPOLYLINE and POLYLINE
// (lines between the vertices, arcs for bulges; the faces of polyface and
// polygon meshes when faces are switched on) always; the entities of a
// block where an INSERT places them. Polyline segments, straight or
// arcs, are meshed as LINEs are. The coincident temporary nodes are merged with the options'
// merge tolerance. The patch records name their entities by the numbers
// the temporary entities will have once pasted after the model's own.
// Either all of it is read or nothing: when the file cannot be read, is
// cut short (no 0 / EOF), holds nothing the import reads, or its contents
// (pasted after the model's own) would not fit the model's tables, every
// table is left as it was and `message` says why.
DxfImport importdxf(model::Document& p, const std::filesystem::path& file,
                    const DxfMesher& mesh = {});
// The same over the text of a DXF file; `name` names it in messages.
DxfImport importdxftext(model::Document& p, std::string_view text, const std::string& name,
                        const DxfMesher& mesh = {});

}  // namespace exchange
