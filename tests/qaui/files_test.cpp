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

// A model with a damaged file named on the command line is not opened, so
// the analysis, which saves first, cannot write over its files: it asks for
// a name instead, and cancelling starts no solver.
TEST_F(Walk, DamagedModelFromTheCommandLineIsNotOpened) {
  for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
    if (f.path().stem() == "plate") fs::copy_file(f.path(), models / f.path().filename());
  std::string knk = content(models / "plate.knk");
  knk.replace(knk.find('\n', knk.size() / 2) + 1, 3, "x,\"");
  writefile(models / "plate.knk", knk);

  EXPECT_FALSE(w->files->openargument((models / "plate.TEK").string()));
  EXPECT_NE(p->model.modelbase, (models / "plate").string());
  EXPECT_NE(w->windowTitle().toStdString(), "Calvorn: " + (models / "plate").string());
  ASSERT_EQ(q.asked.size(), 1u);
  EXPECT_NE(q.asked[0].text.indexOf("plate.knk"), -1) << asked();

  analyse();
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

#include "files/support.h"

namespace qaui {
namespace {

// Save As into a folder that cannot be written: the failure is reported and
// the model keeps the name of the files it has, so the caption
// and a later save do not point at a model that was never written.
TEST_F(Walk, FailedSaveAsKeepsTheName) {
  openexample("cantilever");
  const std::string base = p->model.modelbase, name = p->modelname;
  const fs::path ro = root / "ro";
  fs::create_directories(ro);
  d.saveResults.push_back(QString::fromStdString((ro / "other.tek").string()));
  {
    filestest::WritesFail fail(ro);
    w->menus->commands->invoke("file.saveas");
  }
  ASSERT_FALSE(q.asked.empty());
  EXPECT_TRUE(q.asked[0].text.startsWith("Error occurred while trying to save model. Model Not saved, please retry."));
  EXPECT_EQ(q.asked.size(), 1u) << asked();
  EXPECT_EQ(p->model.modelbase, base);
  EXPECT_EQ(p->modelname, name);
  EXPECT_EQ(w->windowTitle().toStdString(), "Calvorn: " + base);
  EXPECT_FALSE(fs::exists(ro / "other.tek"));
  EXPECT_TRUE(w->menus->recent.empty());  // no recent entry for it

  // The next save goes to the model's own files.
  q.asked.clear();
  EXPECT_EQ(w->files->savecurrent(), shell::SaveResult::Saved);
  EXPECT_TRUE(q.asked.empty()) << asked();
}

}  // namespace
}  // namespace qaui
