// The report of a model analysed by derbin: the analysis block, the
// displacements, nodal forces and stresses of every load combination.
#include "fixture.h"

using namespace reporttest;

namespace {

class ReportResults : public ReportFolder {};

TEST_F(ReportResults, AnalysedFrameWithEveryBox) {
  buildframe();
  saveandopen("frame");
  analyse();
  post::ReportOutcome o;
  const std::string text = report(allboxes(), &o);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete) << o.reason;
  golden(text, "frame.rpt", true);
}

}  // namespace
