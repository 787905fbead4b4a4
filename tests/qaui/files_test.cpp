// A model named on the command line is opened as File > Open opens it.
#include <fstream>
#include <sstream>

#include "qaui/fixture.h"

namespace qaui {
namespace {

std::string content(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model read only in part from the command line is not saved over its
// files without a question: the analysis saves first, and saying No leaves
// the damaged file as it was and starts no solver.
TEST_F(Walk, DamagedModelFromTheCommandLineAsksBeforeSaving) {
  for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
    if (f.path().stem() == "plate") fs::copy_file(f.path(), models / f.path().filename());
  std::string knk = content(models / "plate.knk");
  knk.replace(knk.find('\n', knk.size() / 2) + 1, 3, "x,\"");
  writefile(models / "plate.knk", knk);

  ASSERT_TRUE(w->files->openargument((models / "plate.TEK").string()));
  EXPECT_EQ(p->model.modelbase, (models / "plate").string());
  EXPECT_EQ(w->windowTitle().toStdString(), "Calvorn: " + (models / "plate").string());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_NE(q.asked[0].text.indexOf("plate.knk"), -1) << asked();

  q.replies.push_back(pui::vbNo);
  analyse();
  ASSERT_EQ(q.asked.size(), 2u);
  EXPECT_TRUE(q.asked[1].text.startsWith("The model was not read completely")) << asked();
  EXPECT_EQ(content(models / "plate.knk"), knk);
  EXPECT_FALSE(fs::exists(models / "plate.RVP"));
  EXPECT_EQ(q.unexpected, 0);
}

// A model that is not there is named, and the program stays untitled, so a
// later save does not write an empty model under that name.
TEST_F(Walk, MissingModelFromTheCommandLine) {
  EXPECT_FALSE(w->files->openargument((models / "nothing").string()));
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_NE(q.asked[0].text.indexOf("nothing.tek"), -1) << asked();
  EXPECT_EQ(w->windowTitle().toStdString(), "Calvorn: None");
}

}  // namespace
}  // namespace qaui
