#pragma once
// Runs the stiffness stage on a small model of four-node elements written
// into a fresh temporary folder: the geometry file as the geometry stage
// writes it, the group file, and the plate table in the program folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plate_fixtures.h"
#include "platform/io/fieldio.h"
#include "solver/stiffness/geometry.h"
#include "solver/stiffness/stiffness.h"
#include "support/folders.h"
#include "support/recorder.h"

namespace platetest {

namespace fs = std::filesystem;
using V3 = std::array<double, 3>;

inline V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 cross(V3 a, V3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 unit(V3 a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

struct QuadModel {
  std::vector<V3> nodes;  // node k+1 at nodes[k]
  struct Elem {
    int type;
    std::array<int, 4> node;  // node numbers from 1
    int group;
  };
  std::vector<Elem> elems;
  // Properties 1..12 of groups 1.. (E, nu, mass, t, stress condition, ...).
  std::vector<std::array<double, 12>> groups;
  // Nodes that carry a moment about Z in the model's one load case.
  std::vector<int> moments;
};

// A flat mesh of one element type: `mesh` nodes mapped into 3-D by `place`.
template <class Place>
QuadModel flatModel(const Mesh& mesh, int type, const std::array<double, 12>& group, Place place) {
  QuadModel m;
  for (const auto& p : mesh.nodes) m.nodes.push_back(place(p.x, p.y));
  for (const auto& e : mesh.elements) m.elems.push_back({type, {e[0] + 1, e[1] + 1, e[2] + 1, e[3] + 1}, 1});
  m.groups.push_back(group);
  return m;
}

inline std::array<double, 12> groupOf(double e, double nu, double t, double pls = 0) {
  return {e, nu, 0, t, pls, 0, 0, 0, 0, 0, 0, 0};
}

// The geometry record of a four-node element, as the geometry stage forms it.
inline solver::GeomRecord quadRecord(const QuadModel& m, const QuadModel::Elem& e) {
  std::array<V3, 4> p;
  for (int k = 0; k < 4; ++k) p[k] = m.nodes[e.node[k] - 1];
  solver::GeomRecord r;
  std::array<solver::Vec3, 4> q;
  for (int k = 0; k < 4; ++k) q[k] = {p[k][0], p[k][1], p[k][2]};
  solver::quadrecord(e.type, e.node, q, e.group, r);
  return r;
}

using testreport::Recorder;

inline void writeText(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// The plate table as a file: `perLine` numbers per line.
inline std::string plateTableText(const LocalMatrix& w, int perLine) {
  pio::FieldWriter out;
  int k = 0;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      out.num(w(i, j));
      if (++k % perLine == 0) out.endl();
    }
  if (k % perLine != 0) out.endl();
  return out.take();
}

class StageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testfolders::freshFolder("plates");
    app = root / "bin";
    fs::create_directories(app);
    writeText(app / "PLAT.ELM", plateTableText(referencePlateTable(), 12));
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes the model files and runs the stage; the stage's matrix as a
  // dense matrix of the ndof * nnodes equations.
  // `edit` may change the records before they are written.
  GlobalMatrix run(const QuadModel& m, int anatype, Recorder& rep,
                   const std::function<void(solver::GeomRecord&)>& edit = {}) {
    const int ndof = solver::stiffness::freedomsPerNode(anatype);
    int span = 0;
    for (const auto& e : m.elems)
      span = std::max(span, *std::max_element(e.node.begin(), e.node.end()) -
                                *std::min_element(e.node.begin(), e.node.end()));
    std::string dat = std::to_string(m.nodes.size()) + "\r\n" + std::to_string(ndof * (span + 1)) +
                      "\r\n" + std::to_string(m.elems.size()) + "\r\n";
    for (const auto& e : m.elems) {
      solver::GeomRecord r = quadRecord(m, e);
      if (edit) edit(r);
      dat += solver::formatgeomrecord(r);
    }
    writeText(root / "model.DAT", dat);
    pio::FieldWriter mlt;
    mlt.integer(static_cast<long long>(m.groups.size())).endl();
    for (std::size_t g = 0; g < m.groups.size(); ++g) {
      mlt.text("group" + std::to_string(g + 1));
      for (double v : m.groups[g]) mlt.num(v);
      mlt.endl();
    }
    for (std::size_t g = 0; g < m.groups.size(); ++g)
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) mlt.num(0);
        mlt.endl();
      }
    writeText(root / "model.MLT", mlt.take());
    fs::remove(root / "model.lcd");
    fs::remove(root / "model.KNK");
    if (!m.moments.empty()) {
      writeText(root / "model.lcd", "1\r\n\"LC1\"\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
      std::string knk = std::to_string(m.moments.size()) + "\r\n";
      for (int node : m.moments) knk += std::to_string(node) + ",6,1000\r\n";
      writeText(root / "model.KNK", knk);
    }

    coordinates.dim(static_cast<int>(m.nodes.size()), 3);
    for (std::size_t n = 0; n < m.nodes.size(); ++n)
      for (int j = 0; j < 3; ++j) coordinates(static_cast<int>(n) + 1, j + 1) = m.nodes[n][j];
    solver::stiffness::StiffnessInput in;
    in.modelbase = (root / "model").string();
    in.anatype = anatype;
    in.apppath = app;
    in.xyz = &coordinates;
    const auto res = solver::stiffness::stiffness(in, rep);
    const int n = ndof * static_cast<int>(m.nodes.size());
    GlobalMatrix k(n);
    const solver::sparse::SparseMatrix& a = res.kmatrix;
    for (int j = 0; j < a.n && j < n; ++j)
      for (int p = a.colptr[j]; p < a.colptr[j + 1]; ++p) {
        k.at(a.rowind[p], j) = a.values[p];
        k.at(j, a.rowind[p]) = a.values[p];
      }
    return k;
  }

  fs::path root, app;
  solver::Table2<double> coordinates;  // the nodes of the model run last
};

}  // namespace platetest
