#pragma once
// Working state of the stiffness stage shared by every element routine, the
// shared element steps and the dispatch by element type, in four parts:
// the element at hand (its record, its group's properties and the values
// derived from them), the element's output (copy data), the connections of
// the loop, and where the stage is for the error display. A routine takes
// the parts it uses; an element routine, which uses them all, takes the
// whole ElementWork and hands on each part a step asks for as itself
// (assemblelocal(w, w, w): its output, its connections, its error context).
//
// An element routine has one shape: set nelnodes and nlocdof; take its
// values from its geometry record (w.rec); elemprops; build the
// upper triangle of the local matrix in tmat (mirrormatrix completes it),
// from the routines of its family (solver/elements), and the direction
// matrix in dmat (after cleardirs); assemblelocal.
//
// Nothing here allocates per element: all matrices are fixed-size arrays
// living in one ElementWork for the whole stage.
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "model/groupproperties.h"
#include "solver/core/errors.h"
#include "solver/core/geomfile.h"
#include "solver/elements/dense.h"
#include "solver/elements/quad.h"
#include "solver/stiffness/actednodes.h"
#include "solver/core/stage.h"
#include "platform/io/fieldio.h"
#include "solver/core/sparsematrix.h"

namespace solver::stiffness {

using elements::Dense;

// Material groups as the stiffness stage reads them from "<model>.MLT":
// twelve properties and the 6 x 6 spring matrix (single precision) per group.
// Group 0 exists and holds zeros.
struct GroupTable {
  int ngroups = 0;
  std::vector<model::GroupRow> prop;  // rows 0 .. ngroups
  std::vector<float> matrix;          // (ngroups + 1) x 7 x 7
  std::vector<float> rounding;        // of each entry of matrix, in its place

  void resize(int n) {
    ngroups = n;
    prop.assign(static_cast<std::size_t>(n + 1), model::GroupRow{});
    matrix.assign(static_cast<std::size_t>(n + 1) * 49, 0.0f);
    rounding.assign(matrix.size(), 0.0f);
  }
  double& groupprop(int g, int k) { return prop[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)]; }
  double groupprop(int g, int k) const { return prop[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)]; }
  float& groupmatrix(int g, int i, int j) {
    return matrix[(static_cast<std::size_t>(g) * 7 + i) * 7 + j];
  }
  float groupmatrix(int g, int i, int j) const {
    return matrix[(static_cast<std::size_t>(g) * 7 + i) * 7 + j];
  }
};

// What an element routine hands to the assembly (the copy data): the
// element's nodes and freedoms, its matrix in local freedoms with the
// directions of those freedoms, and its matrix in global freedoms.
struct ElementOutput {
  std::array<int, 51> elnode{};  // node numbers, elnode[1 .. nelnodes]
  int elgroup = 0;               // group of the current element; 0 = none
  int nelnodes = 0;              // nodes of the current element
  int nlocdof = 0;               // local freedoms per node of tmat
  int neldof = 0;                // element freedoms to assemble
  int nlocal = 0;                // order of the local matrix for mirrormatrix
  std::array<int, 71> eleq{};    // eleq[r] = equation of element freedom r
  Dense<24> ke;                  // element matrix in global freedoms
  Dense<24> kshell;              // a shell's parts summed in global freedoms
  Dense<12> tmat;                // element matrix in local freedoms
  Dense<6> dmat;                 // direction matrix: dmat(i, q) = component
                                 // along global freedom i of local freedom q
  void clearoutput();
};

// The element at hand: its record as the geometry file holds it, its type
// code, the properties of its group and the values the element routines
// derive from them.
struct ElementValues {
  int eltype = 0;                   // type code of the current record
  GeomRecord rec;                   // the current record, as the geometry file holds it
  model::GroupRow elprop{};         // the properties of the group (model::GroupProperty)
  int lastgroup = 0;                // group held in elprop (0 at the start)
  std::array<double, 5> linerec{};    // cx, cy, cz, L
  std::array<double, 4> elemcentre{}; // centre point x, y, z
  std::array<double, 7> tricoord{};   // x1-x2, x1-x3, x2-x3, y1-y2, y1-y3, y2-y3
  double triarea = 0.0;
  std::array<double, 7> platerec{};   // local x axis (1..3), local y axis (4..6)
  std::array<double, 3> beamterm{};  // [1] stiffness factor, [2] section constant
  std::array<double, 8> beamcos{};   // local y (1..3), scratch length (4), local z (5..7)
  double poisson = 0.0;
  double memrig = 0.0;
  void clearvalues();
};

// The group properties of a plane element: modulus, Poisson ratio,
// thickness and stress condition.
elements::QuadMaterial planematerial(const ElementValues& v);

// What the element loop is connected to for the whole stage: the model-wide
// values, the matrix it adds to, the groups, the reporter, the folders,
// and what it collects over the records.
struct ElementConnections {
  int anatype = 0;   // analysis type 0 .. 3
  int ndof = 0;      // freedoms per node: 3, 2, 3, 6 for analysis types 0 .. 3
  int nnodes = 0;
  int halfband = 0;
  int nelemrec = 0;
  sparse::SparseMatrix* kmatrix = nullptr;  // the pattern of every element, values added
  const GroupTable* groups = nullptr;
  StageReporter* reporter = nullptr;
  std::string apppath;    // program folder ("PLAT.ELM")
  std::string modelbase;  // model path and base name
  // Plate coefficient table ("PLAT.ELM"), read once when first needed.
  elements::LocalMatrix platedata{};
  bool platedataread = false;
  // Gap records collected for "<model>.GPD" (written at the end of the loop).
  std::string gaptext;
  int ngaprecords = 0;
  // The type-3 notice is shown once per run.
  bool trimsshown = false;
  // Type-6 elements whose longest side exceeds their thickness, and the
  // largest such ratio (the stage warns).
  int thinplates = 0;
  double thinworst = 0.0;
  // The node coordinates (x, y, z of node n in columns 1..3 of row n) as
  // the geometry stage read them, which say where the corners of a shell
  // lie off the plane of its record. Null until a shell needs them: the
  // stage then reads them from the model's ".TEK" into `ownxyz`.
  const Table2<double>* xyz = nullptr;
  Table2<double> ownxyz;
  // Shells warped too far (elements::warpedtoofar), per type code, their
  // largest warp in degrees and the largest offset of their corners from
  // their planes over their thickness (the stage warns).
  std::array<int, kLastElementType + 1> warpedshells{};
  double warpworst = 0.0;
  double warpoffset = 0.0;
  // The angle by which the shells meeting at each node turn against each
  // other (shellkinks), which softens the tie of their rotations about
  // their normals.
  std::vector<double> shellkink;
  // The same where two shells or more meet, 0 elsewhere.
  std::vector<double> shellturn;
  // What besides the shells acts on the rotations of each node
  // (ActedNodes): as far as it acts about a shell's normal, the shell's
  // rotation about its normal is tied to its membrane.
  ActedNodes acted{0};
  // The freedoms the constraints hold at each node (heldfreedoms): as far
  // as they span a shell's normal, the shell's tie of its rotation about it
  // comes off there (heldrelease), unless a beam acts on it.
  std::vector<HeldMask> held;
};

// Where the stage is, for the error display: the label of the statement
// being run and the number of the record at hand.
struct ErrorContext {
  int stmt = 0;      // label of the statement being run
  int icounter = 0;  // number of the current record, 1 .. nelemrec

  // "element record <icounter>", as the messages name the record.
  std::string record() const;
  // Stops the stage: throws StageError with `code` and the current label;
  // the stage then shows its error display and "CALCULATION STOPPED".
  [[noreturn]] void fail(int code, const std::string& what) const;
  // Stops the stage with `messages` (OK boxes, in order) instead of the
  // error display: throws StageError with them.
  [[noreturn]] void stop(int code, std::initializer_list<std::string> messages) const;
};

struct ElementWork : ElementValues, ElementOutput, ElementConnections, ErrorContext {
  // Resets the element's values and output and what the loop collects, as
  // at the start of the stage.
  void clearwork();

  // Starts an assembly over the records of the geometry file with `header`
  // into `k`: the work cleared, the model-wide values and the connections
  // set (the groups are connected by the caller).
  void start(int anatype_, int ndof_, const GeomHeader& header, sparse::SparseMatrix& k, StageReporter& rep,
             const std::string& apppath_, const std::string& modelbase_);
};

// ---- shared element steps ------------------------------------------------------
// The node coordinates of the run (c.xyz), or those of the model's ".TEK"
// read at the first call (kept in c.ownxyz).
const Table2<double>& nodecoordinates(ElementConnections& c, ErrorContext& at);
// The properties of group `group` into elprop, when it is not the group
// they hold already; a group the table does not have stops the stage.
void elemprops(ElementValues& v, int group, const GroupTable* groups, ErrorContext& at);
// The group of the record just read (rec) gives its element a positive
// modulus and area or thickness (springs excepted); else the stage stops
// naming the group and the record.
void checkgroupprops(const ElementValues& v, const GroupTable* groups, ErrorContext& at);
void cleardirs(ElementOutput& w);   // dmat rows 1..6, columns 1..3 := 0
// tmat, dmat -> ke for node pairs a <= b, `ndof` freedoms per node.
void localtoglobal(ElementOutput& w, int ndof);
// The same into the blocks of `out` instead of ke, added to them with `add`.
void localtoglobal(ElementOutput& w, int ndof, Dense<24>& out, bool add);
// elnode -> eleq, each node checked against the model's nnodes.
void elemfreedoms(ElementOutput& w, const ElementConnections& c, ErrorContext& at);
// Upper triangle of ke(1..neldof) -> k.
void assemble(const ElementOutput& w, sparse::SparseMatrix& k, ErrorContext& at);
// The same from the upper triangle of `ke` (a matrix in global freedoms of
// w's element) instead of w.ke.
void assemble(const ElementOutput& w, const Dense<24>& ke, sparse::SparseMatrix& k, ErrorContext& at);
void mirrormatrix(ElementOutput& w);  // tmat(j, i) := tmat(i, j), i < j <= nlocal
// The end of every element routine, the one place that adds to the global
// matrix: localtoglobal, elemfreedoms, neldof := nelnodes * ndof, assemble
// into c.kmatrix.
void assemblelocal(ElementOutput& w, const ElementConnections& c, ErrorContext& at);

// ---- the element records ------------------------------------------------------

// Statement labels at which the element routines take up their records.
namespace label {
constexpr int bar = 6010;
constexpr int quad = 6010;
constexpr int gap = 6200;
constexpr int spring = 6300;
constexpr int triangle = 7010;
constexpr int quadtriangle = 7100;
constexpr int beam = 8010;
constexpr int tension = 8300;
constexpr int dispatch = 4100;
}  // namespace label

// The statement label of the routine of a type code (the dispatch for a
// code without one).
int recordlabel(int type);

// Reads the next element record from `dat` into v.rec and v.eltype (its
// type code at at.stmt = `typelabel`, the rest at the label `recordlabel`
// gives for the type) and hands it to `record`. A record cut short, a field
// that is not a number or a type code without a record shape stops the
// stage.
void elementrecord(ElementValues& v, ErrorContext& at, pio::FieldReader& dat, int typelabel,
                   int (*recordlabel)(int), const std::function<void()>& record);

// The element loop of the stiffness stage and of the gap stage: records 1
// .. nelemrec of `dat` in turn (at.icounter), `progress` called with each
// record's number before it is read. Where `read` holds every one of the
// records already, as elementrecord reads them, they are taken from there
// and `dat` is left as it is.
void elementloop(ElementValues& v, ErrorContext& at, pio::FieldReader& dat, int nelemrec, int typelabel,
                 int (*recordlabel)(int), const std::function<void(int)>& progress,
                 const std::function<void()>& record, std::span<const GeomRecord> read = {});

// ---- element routines (w.rec holds the record) ------------------------------
// Starts a two-node line element under the line label `label`: takes node
// 1, node 2, cx, cy, cz, L, the group and the centre from its record and
// its group's properties.
void readlineelement(ElementWork& w, int label);
// Line-element parts in a local 4 x 4 matrix (two nodes, two local freedoms):
// clearlocal4 zeroes tmat(1..4, 1..4); assemblelinepart turns tmat and dmat
// into the global matrix and adds it to the band.
void clearlocal4(ElementOutput& w);
void assemblelinepart(ElementOutput& w, const ElementConnections& c, ErrorContext& at);
void axialbar(ElementWork& w);       // type 1
void axialpart(ElementWork& w);      // E A / L along the axis (types 1, 7, 17)
void trielement(ElementWork& w);     // types 2 and 3
void quadtriangle(ElementWork& w);   // type 13
// The triangle's matrix of Poisson ratio nu and factors f, g (the
// plane-stress form), transformed and assembled.
void cstmatrix(ElementWork& w, double nu, double f, double g);
void quadelement(ElementWork& w);    // types 4, 5, 6, 8, 9, 10, 11, 12
void beamelement(ElementWork& w);    // type 7
void gapelement(ElementWork& w);     // type 14
void springelement(ElementWork& w);  // type 16
void tensionbar(ElementWork& w);     // type 17

// cleardirs and the element routine of w.eltype; a code without a routine
// stops the stage.
void dispatchElement(ElementWork& w);

}  // namespace solver::stiffness
