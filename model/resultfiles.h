#pragma once
// The result files the solver writes beside the model (base name plus the
// extension), with the stage that writes each. The solver removes the files
// of the stages it is about to run from this table; the main program reads
// its results under these names.
#include <array>
#include <string_view>
#include <vector>

namespace model {

enum class ResultStage {
  Geometry,   // element geometry, written by the stiffness or the mass run
  Stiffness,  // stiffness matrix and its element data
  Mass,       // lumped masses and their summary
  Frequency,  // natural modes
  Solve,      // displacements and nodal forces
  Stress,     // stresses; removed together, in the order of the table
};

struct ResultFile {
  std::string_view ext;
  ResultStage stage;
};

namespace result {
inline constexpr std::string_view kGeometry = ".DAT";
inline constexpr std::string_view kStiffness = ".MAT";
inline constexpr std::string_view kStiffnessData = ".GPD";
inline constexpr std::string_view kMass = ".MAS";
inline constexpr std::string_view kMassSummary = ".EMS";
inline constexpr std::string_view kModes = ".EIG";
inline constexpr std::string_view kDisplacements = ".RVP";
inline constexpr std::string_view kNodalForces = ".KRT";
// Stresses at the element nodes in global and element axes, their averages
// per element node and per group and node, the line-element end stresses;
// ".GSR" and ".LSR" are written by no stage but removed with the others.
inline constexpr std::string_view kGroupNodeStressGlobal = ".RSA";
inline constexpr std::string_view kGroupNodeStressLocal = ".RLA";
inline constexpr std::string_view kStressGlobal = ".NSR";
inline constexpr std::string_view kStressLocal = ".NSL";
inline constexpr std::string_view kStressGlobalAverage = ".NSA";
inline constexpr std::string_view kStressLocalAverage = ".NLA";
inline constexpr std::string_view kOldStressGlobal = ".GSR";
inline constexpr std::string_view kOldStressLocal = ".LSR";
inline constexpr std::string_view kLineEndStress = ".LES";
}  // namespace result

inline constexpr std::array<ResultFile, 17> kResultFiles = {{
    {result::kGeometry, ResultStage::Geometry},
    {result::kStiffness, ResultStage::Stiffness},
    {result::kStiffnessData, ResultStage::Stiffness},
    {result::kMass, ResultStage::Mass},
    {result::kMassSummary, ResultStage::Mass},
    {result::kModes, ResultStage::Frequency},
    {result::kDisplacements, ResultStage::Solve},
    {result::kNodalForces, ResultStage::Solve},
    {result::kGroupNodeStressGlobal, ResultStage::Stress},
    {result::kGroupNodeStressLocal, ResultStage::Stress},
    {result::kStressGlobal, ResultStage::Stress},
    {result::kStressLocal, ResultStage::Stress},
    {result::kStressGlobalAverage, ResultStage::Stress},
    {result::kStressLocalAverage, ResultStage::Stress},
    {result::kOldStressGlobal, ResultStage::Stress},
    {result::kOldStressLocal, ResultStage::Stress},
    {result::kLineEndStress, ResultStage::Stress},
}};

// The extensions written by `stage`, in the order of the table.
inline std::vector<std::string_view> resultfilesof(ResultStage stage) {
  std::vector<std::string_view> out;
  for (const ResultFile& f : kResultFiles)
    if (f.stage == stage) out.push_back(f.ext);
  return out;
}

}  // namespace model
