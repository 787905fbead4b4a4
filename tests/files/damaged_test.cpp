// Damaged and hostile model files: refused with the file named, never read
// as another model.
#include "model/filecommands.h"
#include "support.h"

using namespace filestest;

namespace {

class Damaged : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    work = root / "work";
    fs::create_directories(work);
    listen(p);
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
  }
  // A copy of an example with some of its files replaced.
  fs::path withfiles(const std::string& example, const std::map<std::string, std::string>& files) {
    const fs::path base = work / example;
    copyset(filestest::example(example), base);
    for (const auto& [ext, text] : files) writefile(fs::path(base.string() + ext), text);
    return base;
  }
  model::Document p;
  fs::path work;
};

// A group count of 2147483647 in a second model: refused with the count the
// declaration would need, computed without overflow; nothing is inserted.
TEST_F(Damaged, InsertingAHugeGroupCount) {
  ASSERT_TRUE(model::openmodel(p, example("portal")).opened());
  const int groups = p.model.groupcount();
  const fs::path base = withfiles("cantilever", {{".mlt", "2147483647\r\n\"Tube\"\r\n210000\r\n"}});
  messages.clear();
  EXPECT_FALSE(model::insertmodel(p, base).ok());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(std::to_string(2147483647LL + groups)), std::string::npos) << messages[0];
  EXPECT_EQ(p.model.groupcount(), groups);
  EXPECT_EQ(p.work.tmpelements(0, 0), 0);
}

}  // namespace
