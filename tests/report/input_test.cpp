// The report of a model that has not been analysed: banner, page headers,
// the sections of the model input and their number formats.
#include "fixture.h"

using namespace reporttest;

namespace {

class ReportInput : public ReportFolder {};

TEST_F(ReportInput, NotAnalysedModelWithEveryBox) {
  buildframe();
  saveandopen("frame");
  post::ReportOutcome o;
  const std::string text = report(allboxes(), &o);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete);
  golden(text, "notanalysed.rpt");
}

}  // namespace
