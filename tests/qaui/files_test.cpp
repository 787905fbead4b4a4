// A model named on the command line is opened as File > Open opens it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/io/files.h"
#include "qaui/fixture.h"
#include "support/derbin_run.h"
#include "support/files.h"
#include "support/pipes.h"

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

// A pipe, a link to a pipe or a link to a device that never ends as the
// stamp of the results or as the journal of a save, beside a model that was
// analysed: calvorn, given the model on its command line, and derbin, asked
// to analyse it, each end within seconds with a message naming the file
// and what it is, and the lock of the folder is free afterwards (a save or
// a run of another model there is not held up). Past the stamp the model
// opens without its results; past the journal it is not opened.
TEST_F(Walk, APipeAsTheStampOrTheJournalHoldsNeitherProgram) {
  const fs::path analysed = root / "analysed";
  fs::create_directories(analysed);
  for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
    if (f.path().stem() == "cantilever") fs::copy_file(f.path(), analysed / f.path().filename());
  writefile(app / "VOD.CTR", "\"" + (analysed / "cantilever").string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
  ASSERT_EQ(derbinrun::run(app).status(), 0);
  ASSERT_TRUE(fs::exists(analysed / "cantilever.STAMP"));
  const fs::path pipe = root / "pipe";
  ASSERT_TRUE(pipes::makepipe(pipe));
  struct Case {
    const char* file;  // the extension
    const char* what;
    fs::path target;  // empty: a pipe of its own
    std::string kind;
  };
  const Case cases[] = {
      {".STAMP", "a pipe", {}, "Is a pipe, not a regular file"},
      {".STAMP", "a link to a pipe", pipe, "Is a pipe, not a regular file (a link to " + pipe.string() + ")"},
      {".STAMP", "a link to /dev/zero", "/dev/zero", "Is a character device, not a regular file (a link to /dev/zero)"},
      {".journal", "a pipe", {}, "Is a pipe, not a regular file"},
      {".journal", "a link to a pipe", pipe, "Is a pipe, not a regular file (a link to " + pipe.string() + ")"},
      {".journal", "a link to /dev/zero", "/dev/zero",
       "Is a character device, not a regular file (a link to /dev/zero)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.what);
    const fs::path dir = models / ("set" + std::to_string(++n));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(analysed)) fs::copy_file(f.path(), dir / f.path().filename());
    const fs::path base = dir / "cantilever", file = base.string() + c.file;
    fs::remove(file);
    if (c.target.empty())
      ASSERT_TRUE(pipes::makepipe(file));
    else
      fs::create_symlink(c.target, file);
    const bool stamp = std::string(c.file) == ".STAMP";
    const std::string says = file.string() + " cannot be read: " + c.kind;
    auto lockfree = [&] {
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
      ::close(fd);
    };

    q.asked.clear();
    {
      pipes::Watch watch({file, pipe});
      EXPECT_EQ(w->files->openargument(base.string()), stamp);
      EXPECT_FALSE(watch.stop()) << "calvorn waited on the pipe";
    }
    ASSERT_EQ(q.asked.size(), 1u) << asked();
    EXPECT_NE(q.asked[0].text.toStdString().find(says), std::string::npos) << asked();
    EXPECT_EQ(p->model.modelbase == base.string(), stamp);
    EXPECT_FALSE(p->results.resultsloaded);
    lockfree();

    writefile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
    const derbinrun::Outcome r = derbinrun::run(app, 30000);
    EXPECT_TRUE(r.finished) << "derbin waited on the pipe";
    EXPECT_NE(r.status(), 0);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
    lockfree();
    EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
  }
}

// The folder of the models held by another process (a save or an
// analysis from another window or program, or one that holds it to hinder
// them): after a while calvorn asks whether to wait on, naming the
// process. No gives the command up: Analyse starts no solver, File > Open
// of a model there leaves the model before open; nothing in the folder
// changes. Yes waits on, and once the process has let go the open goes on.
TEST_F(Walk, AFolderHeldByAnotherProcessIsAskedAbout) {
  openexample("cantilever");
  for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
    if (f.path().stem() == "portal") fs::copy_file(f.path(), models / f.path().filename());
  struct Patience {
    std::chrono::milliseconds was = pio::lockPatience();
    Patience() { pio::setLockPatience(std::chrono::milliseconds(200)); }
    ~Patience() { pio::setLockPatience(was); }
  } patience;
  testfiles::FolderHeldElsewhere other(models);
  ASSERT_TRUE(other.held());
  std::map<std::string, std::string> before;
  for (const auto& f : fs::directory_iterator(models)) before[f.path().filename().string()] = content(f.path());
  const std::string held = "The folder " + models.string() + " of the model cantilever is locked by process " +
                           std::to_string(other.pid()) + " (";

  q.replies.push_back(pui::Answer::No);
  analyse();
  ASSERT_EQ(q.asked.size(), 1u) << asked();
  EXPECT_EQ(q.asked[0].text.toStdString().rfind(held, 0), 0u) << asked();
  EXPECT_NE(q.asked[0].text.indexOf("The save has waited "), -1) << asked();
  EXPECT_NE(q.asked[0].text.indexOf("Wait 0.2 seconds more?"), -1) << asked();
  EXPECT_FALSE(fs::exists(models / "cantilever.RVP"));

  q.asked.clear();
  q.replies.push_back(pui::Answer::No);
  EXPECT_FALSE(w->files->openargument((models / "portal").string()));
  ASSERT_EQ(q.asked.size(), 1u) << asked();
  EXPECT_NE(q.asked[0].text.indexOf(" of the model portal is locked by process "), -1) << asked();
  EXPECT_EQ(p->model.modelbase, (models / "cantilever").string());
  std::map<std::string, std::string> now;
  for (const auto& f : fs::directory_iterator(models)) now[f.path().filename().string()] = content(f.path());
  EXPECT_EQ(now, before);

  q.asked.clear();
  for (int i = 0; i < 50; ++i) q.replies.push_back(pui::Answer::Yes);
  std::thread lettinggo([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.release();
  });
  EXPECT_TRUE(w->files->openargument((models / "portal").string()));
  lettinggo.join();
  EXPECT_GE(q.asked.size(), 1u);
  EXPECT_EQ(p->model.modelbase, (models / "portal").string());
  EXPECT_EQ(q.unexpected, 0);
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
