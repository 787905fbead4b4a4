#pragma once
// Banded global stiffness matrix: upper band only, one row per equation.
//
// Row i (0 .. neq) is equation i; row 0 and the rows above the last
// equation in use stay 0. Column m >= 1 of row i holds the coupling of
// equation i with equation i + m - 1 (column 1 is the diagonal); column 0
// holds the band length of the row: the largest column into which a value
// has been added (0 for a row that received nothing).
//
// In memory each row is contiguous: entry (i, m) lies at i * stride() + m.
// The matrix file ".MAT" stores the same array column by column (first
// index fastest), see writeMatrixFile.
#include <cstddef>
#include <string>
#include <vector>

namespace solver {

struct BandMatrix {
  int neq = 0;        // upper row bound: ndof * nnodes + ndof
  int bandwidth = 0;  // upper column bound: halfband + ndof
  std::vector<double> a;  // (neq + 1) rows of (bandwidth + 1) values

  // Sizes the matrix to rows 0 .. neq and columns 0 .. bandwidth, all zero.
  // Throws std::length_error for negative bounds or a size that cannot be
  // addressed, std::bad_alloc when memory runs out.
  void resize(int neq_, int bandwidth_);

  std::size_t stride() const { return static_cast<std::size_t>(bandwidth) + 1; }
  std::size_t rows() const { return static_cast<std::size_t>(neq) + 1; }
  double* row(int i) { return a.data() + static_cast<std::size_t>(i) * stride(); }
  const double* row(int i) const { return a.data() + static_cast<std::size_t>(i) * stride(); }
  double& at(int i, int m) { return a[static_cast<std::size_t>(i) * stride() + m]; }
  double at(int i, int m) const { return a[static_cast<std::size_t>(i) * stride() + m]; }
};

// Number of doubles of a band array with the given bounds,
// (neq + 1) * (bandwidth + 1); 0 when the bounds are negative or the
// product overflows.
std::size_t bandValues(int neq, int bandwidth);

// Writes the whole band array to `path` as little-endian IEEE doubles in
// the file's order: column 0 for rows 0 .. neq, then column 1, and so on;
// entry (i, m) at byte offset 8 * (m * (neq + 1) + i). No header. The file
// is replaced atomically (a failed write leaves the previous file intact).
// Throws std::runtime_error on failure.
void writeMatrixFile(const std::string& path, const BandMatrix& k);

// Reads a matrix file written by writeMatrixFile into `k`, whose bounds the
// caller has set (resize) exactly as the writing stage had them. Throws
// std::runtime_error when the file cannot be read or its length does not
// match the bounds.
void readMatrixFile(const std::string& path, BandMatrix& k);

}  // namespace solver
