#pragma once
// The displacement file ".RVP" of a derbin run, read back for the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/io/fieldio.h"

namespace testresults {

// The blocks of every load case: blocks[lc][(node - 1) * ndof + d - 1]. The
// node count of the header is expected to be `nnodes`, and every block to
// end in "END".
inline std::vector<std::vector<double>> readRvp(const std::filesystem::path& path, int nnodes, int ndof) {
  pio::FieldReader r = pio::FieldReader::fromFile(path);
  EXPECT_EQ(r.readInt(), nnodes);
  r.readInt();
  std::vector<std::vector<double>> out;
  while (!r.atEnd()) {
    std::vector<double> b;
    for (int i = 0; i < nnodes * ndof; ++i) b.push_back(r.readDouble());
    EXPECT_EQ(r.readString(), "END");
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace testresults
