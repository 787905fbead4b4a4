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

// Lines of a text file, each ended by CR LF.
std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (std::size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2) out.push_back(text.substr(b, e - b));
  return out;
}
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A file that cannot be read as its format says refuses the whole model,
// naming the file and the line; nothing of it is kept to be saved over the
// set, the model before stays. A byte-order mark in front of a file is no
// damage.
TEST_F(Damaged, AFileThatCannotBeReadRefusesTheModel) {
  const std::vector<std::string> plate = linesof(slurp(example("plate").string() + ".tek"));
  std::vector<std::string> dropped = plate, plusone = plate;
  dropped.erase(dropped.begin() + 1);  // the first node line
  plusone[0] = "26,16";
  const std::string portalmlt = slurp(example("portal").string() + ".mlt");
  struct Case {
    const char* name;
    const char* example;
    std::map<std::string, std::string> files;
    std::string says;  // "" : the model opens
  };
  const Case cases[] = {
      {"a byte-order mark before the group count", "portal", {{".mlt", "\xEF\xBB\xBF" + portalmlt}}, ""},
      {"a group count that is no number", "portal", {{".mlt", "two\r\n" + portalmlt}}, "portal.mlt, line 1"},
      {"a negative group count", "portal", {{".mlt", "-2\r\n"}}, "portal.mlt, line 1"},
      {"a node line missing", "plate", {{".tek", joined(dropped)}}, "plate.tek, line"},
      {"a node count one too high", "plate", {{".tek", joined(plusone)}}, "plate.tek, line"},
      {"element type 0", "portal", {{".tek", "2,1\r\n0,0,0\r\n1,0,0\r\n0\r\n1,2,1\r\n"}},
       "element 1: type 0 is out of range 1 to"},
      {"a negative element type", "portal", {{".tek", "2,1\r\n0,0,0\r\n1,0,0\r\n-1\r\n1,2,1\r\n"}},
       "element 1: type -1 is out of range 1 to"},
      {"a node beyond the node count", "portal", {{".tek", "2,1\r\n0,0,0\r\n1,0,0\r\n7\r\n1,3,1\r\n"}},
       "element 1: node number 3 is out of range 1 to 2"},
      {"a group the group file does not define", "portal",
       {{".tek", "2,1\r\n0,0,0\r\n1,0,0\r\n7\r\n1,2,3\r\n"}}, "element 1: group number 3 is out of range 0 to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(model::openmodel(p, example("cantilever")).opened());
    const fs::path base = withfiles(c.example, c.files);
    messages.clear();
    const model::OpenResult r = model::openmodel(p, base);
    if (c.says.empty()) {
      EXPECT_EQ(r.code, model::OpenResult::Code::Opened);
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(p.model.groupcount(), 2);
      EXPECT_EQ(p.model.groupname[1], "Column HE200A");
      continue;
    }
    EXPECT_EQ(r.code, model::OpenResult::Code::Unreadable);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    // The model open before stays, under its own name.
    EXPECT_EQ(p.model.modelbase, example("cantilever").string());
    EXPECT_EQ(p.model.nodecount(), 5);
  }
}

}  // namespace
