#pragma once
// The displacement file ".RVP" as the later stages read it (the stress
// stages, the gap iteration's change between passes), checked against the
// model.
#include <string>
#include <vector>

#include <array>

namespace solver {

// Freedoms 1..6 of one node at indexes 0..5 in the order of the analysis
// type; freedoms the analysis type does not have are 0.
using NodeDisp = std::array<double, 6>;

// disp(load case, node, freedom): load cases 1..nloadcases, nodes
// 1..nnodes, freedoms 1..ndof in the order of the analysis type.
struct Displacements {
  int nloadcases = 0;
  int nnodes = 0;
  int ndof = 0;
  int anatype = 0;
  std::vector<double> v;  // (nloadcases + 1) x (nnodes + 1) x (ndof + 1)

  bool empty() const { return v.empty(); }
  double operator()(int lc, int n, int d) const {
    return v[(static_cast<std::size_t>(lc) * (nnodes + 1) + n) * (ndof + 1) + d];
  }
  double& at(int lc, int n, int d) {
    return v[(static_cast<std::size_t>(lc) * (nnodes + 1) + n) * (ndof + 1) + d];
  }
  // The freedoms of node n in load case lc, 0 beyond ndof. Throws
  // StageError (subscript, `line`) for a node outside 1..nnodes or a load
  // case outside 1..nloadcases.
  NodeDisp node(int lc, int n, int line) const;
};

// What the file must agree with: the model's node count, the run's
// analysis type and the number of load cases.
struct DispExpect {
  int nnodes = 0;
  int anatype = 0;
  int nloadcases = 0;
};

// Reads the displacement file `path`: node count and analysis type, then
// per load case one value per node and freedom and a closing "END". A file
// that is missing, belongs to another model (node count, analysis type),
// holds fewer or more load-case blocks than expected, or has a block that
// is short, long or holds a value that is not a number throws StageError
// whose text begins with "Displacements not found"; nothing is returned
// half read.
// `gone`: why the file is not there when the run removed it
// (RunState::displacementsgone), what a missing file is then said to be.
Displacements readdisplacements(const std::string& path, const DispExpect& expect, int line,
                                const std::string& gone = {});

}  // namespace solver
