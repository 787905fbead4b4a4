#include "model/analysistypes.h"

namespace model {

namespace {

constexpr AnalysisType kTypes[kLastAnalysisType + 2] = {
    {3, 3, {DX, DY, DZ}, "DX, DY, DZ"},                              // 0
    {2, 2, {DX, DY}, "DX, DY"},                                      // 1
    {3, 2, {DX, DY, RZ}, "DX, DY, RZ"},                              // 2
    {6, 3, {DX, DY, DZ, RX, RY, RZ}, "DX, DY, DZ, RX, RY, RZ"},      // 3
    {},                                                              // no analysis type
};

}  // namespace

const AnalysisType& freedomsof(int code) {
  if (code < 0 || code > kLastAnalysisType) return kTypes[kLastAnalysisType + 1];
  return kTypes[code];
}

int analysistypeof(bool twod, bool rotations) {
  for (int code = 0; code <= kLastAnalysisType; ++code) {
    const AnalysisType& t = kTypes[code];
    if (t.spatial() != twod && t.rotations() == rotations) return code;
  }
  return 0;
}

}  // namespace model
