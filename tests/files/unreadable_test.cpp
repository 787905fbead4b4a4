// Model files that are there but cannot be read as files (no permission, a
// folder in their place, a link to a device), results that would be
// written over something other than a file, and the messages of files
// that fail: both programs refuse by name and reason, and every file stays
// as it was.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "model/filecommands.h"
#include "model/modelreaders.h"
#include "support.h"

using namespace filestest;

namespace {

class Unreadable : public SetFolder {
 protected:
  void TearDown() override {
    pio::setReadFault(nullptr);
    SetFolder::TearDown();
  }
  // A fresh copy of the example `name` in a folder of its own.
  fs::path freshset(const std::string& name) {
    const fs::path dir = work / ("set" + std::to_string(++sets));
    fs::create_directories(dir);
    copyset(example(name), dir / name);
    return dir / name;
  }
  // The names in `dir`.
  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The model open before, which a refused open leaves open.
  void openbefore() {
    ASSERT_TRUE(model::openmodel(p, example("cantilever")).opened());
    messages.clear();
  }
  int sets = 0;
};

// Every file of the set, with a folder in its place, without permission to
// be read, or a link that leads nowhere (a share not mounted, a project
// moved; also named in capitals, as the solver names its files): calvorn
// refuses to open the model, naming the file and the reason, for a link
// where it leads (a missing file would leave its part empty, and the next
// save would destroy the file); the model open before stays. A save of
// that model under the set's name (Save As, or the save before an
// analysis) is refused too, and every file is as it was, the folder still
// a folder, the link still a link. derbin refuses the run naming the file,
// in the files it reads, instead of a file not found or a model without
// constraints. The tests may run as the administrator, whom no permission
// keeps from reading: the file reads are then told to refuse; where they
// run as another user, the file's permission is taken away as well. A file
// that opens and then fails as it is read (a failing disk or share: a read
// error) is named as such, never taken for a missing file: here a link to
// the memory of the process that reads it, which fails so from its start.
TEST_F(Unreadable, AModelFileThatIsThereButCannotBeReadIsRefusedByBothPrograms) {
  {
    std::string data, why;
    ASSERT_FALSE(pio::readRegularFile("/proc/self/mem", data, &why));
    ASSERT_EQ(why, std::strerror(EIO));
  }
  const std::vector<std::string> solverreads = {".tek", ".rot", ".vpl", ".knk", ".mlt", ".lcd", ".ell"};
  std::vector<std::string> forms = {"a folder", "refused", "a link that leads nowhere", "the same in capitals",
                                    "a read error"};
  if (::geteuid() != 0) forms.push_back("mode 000");
  for (const std::string& ext : extensions()) {
    for (const std::string& form : forms) {
      SCOPED_TRACE(ext + ", " + form);
      const fs::path base = freshset("portal");
      fs::path file = base.string() + ext;
      auto before = fileset(base);
      const bool link = form == "a link that leads nowhere" || form == "the same in capitals";
      const bool readerror = form == "a read error";
      const fs::path share = work / "share" / file.filename();
      if (form == "a folder") {
        before[ext] = "";  // what a folder reads as
        fs::remove(file);
        fs::create_directories(file / "inside");
      } else if (readerror) {
        before[ext] = "";  // what it reads as
        fs::remove(file);
        fs::create_symlink("/proc/self/mem", file);
      } else if (form == "refused") {
        pio::setReadFault([file](const fs::path& f) { return f == file ? EACCES : 0; });
      } else if (link) {
        before[ext] = "";  // what a link that leads nowhere reads as
        fs::remove(file);
        if (form == "the same in capitals") {
          std::string upper = ext;
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          file = base.string() + upper;
        }
        fs::create_symlink(share, file);
      } else {
        fs::permissions(file, fs::perms::none);
      }
      const std::string reason = link        ? std::string(std::strerror(ENOENT)) + " (a link to " + share.string() +
                                                  ", which leads nowhere)"
                                 : readerror ? std::strerror(EIO)
                                             : std::strerror(form == "a folder" ? EISDIR : EACCES);
      const std::vector<std::string> there = names(base.parent_path());

      openbefore();
      EXPECT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Unreadable);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(file.string() + " cannot be read: " + reason), std::string::npos) << messages[0];
      EXPECT_EQ(p.model.modelbase, example("cantilever").string());

      messages.clear();
      EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(file.string() + " cannot be read: " + reason), std::string::npos) << messages[0];
      EXPECT_EQ(p.model.modelbase, example("cantilever").string());
      EXPECT_EQ(names(base.parent_path()), there);
      EXPECT_EQ(fs::is_directory(file), form == "a folder");
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), link || readerror);

      if (std::find(solverreads.begin(), solverreads.end(), ext) != solverreads.end() && form != "refused") {
        const derbinrun::Outcome r = analyse(base);
        EXPECT_NE(r.status(), 0);
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": " + reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("NOT FOUND"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("NO CONSTRAINS DEFINED"), std::string::npos) << r.err;
        EXPECT_EQ(names(base.parent_path()), there);
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), link || readerror);
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(share)));
      pio::setReadFault(nullptr);
      if (form == "mode 000") fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(fileset(base), before);
    }
  }
}

// A model file or a result file that is a link to a device in another
// folder: neither program writes through it, or makes a temporary beside
// the device; calvorn refuses to open the model and to save over it, derbin
// refuses the run, each naming the link and what it leads to. The device
// stays a device. The administrator makes a character device of its own
// for the test; another user, who cannot, a pipe, which no program may
// read or replace either.
TEST_F(Unreadable, ALinkToADeviceIsNeitherReadNorWrittenThrough) {
  const fs::path devices = work / "devices";
  fs::create_directories(devices);
  const fs::path device = devices / "node";
  const bool root = ::geteuid() == 0;
  if (root)
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
  else
    ASSERT_EQ(::mkfifo(device.c_str(), 0666), 0) << std::strerror(errno);
  const std::string kind = root ? "Is a character device, not a regular file" : "Is a pipe, not a regular file";
  auto stilldevice = [&] {
    struct stat st {};
    EXPECT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(root ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(devices), std::vector<std::string>{"node"});
  };

  // As the nodal load file.
  {
    const fs::path base = freshset("cantilever");
    const fs::path knk = base.string() + ".knk";
    fs::remove(knk);
    fs::create_symlink(device, knk);
    const std::string said = knk.string() + " cannot be read: " + kind + " (a link to " + device.string() + ")";
    openbefore();
    EXPECT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Unreadable);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(said), std::string::npos) << messages[0];
    messages.clear();
    EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(said), std::string::npos) << messages[0];
    EXPECT_TRUE(fs::is_symlink(knk));
    stilldevice();
    const derbinrun::Outcome r = analyse(base);
    EXPECT_NE(r.status(), 0);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    stilldevice();
  }
  // As the displacement file of a run.
  {
    const fs::path base = freshset("cantilever");
    const fs::path rvp = base.string() + ".RVP";
    fs::create_symlink(device, rvp);
    const derbinrun::Outcome r = analyse(base);
    EXPECT_NE(r.status(), 0);
    EXPECT_NE(r.err.find("cannot write " + rvp.string() + ": " + kind + " (a link to " + device.string() + ")"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_symlink(rvp));
    stilldevice();
  }
}

// Messages name the file and what is wrong with it, not another cause.
TEST_F(Unreadable, MessagesNameTheFileAndWhatIsWrongWithIt) {
  // A path longer than a path may be.
  std::string deep = work.string();
  while (deep.size() <= 4096) deep += "/" + std::string(200, 'd');
  const fs::path longbase = deep + "/m";
  // A folder in the place of the node and element file.
  const fs::path tekfolder = freshset("cantilever");
  fs::remove(tekfolder.string() + ".tek");
  fs::create_directories(tekfolder.string() + ".tek");
  // Counts of 2^31 and more, which no field of these files holds.
  const fs::path hugecount = freshset("cantilever");
  writefile(hugecount.string() + ".tek", "2147483648,4\r\n");
  const fs::path hugeblock = freshset("cantilever");
  writefile(hugeblock.string() + ".knk", "4294967296\r\n5,3,-1000\r\n");
  // An empty group file.
  const fs::path nogroups = freshset("cantilever");
  writefile(nogroups.string() + ".mlt", "");
  // NUL bytes where a crash left the end of the node and element file
  // unwritten: the message quotes them visibly, and goes on to the file
  // and the line.
  const fs::path nuls = freshset("cantilever");
  {
    std::string tek = slurp(nuls.string() + ".tek");
    tek.replace(tek.find("1000,0,0"), 8, std::string(8, '\0'));
    writefile(nuls.string() + ".tek", tek);
  }
  const std::string nulsays = "a number was expected, found \"\\0\\0\\0\\0\\0\\0\\0\\0\" (" + nuls.string() +
                              ".tek, line 3, column 1)";
  struct Case {
    const char* what;
    fs::path base;
    std::string calvorn, derbin;
  };
  const Case cases[] = {
      {"a path over 4096 bytes", longbase, longbase.string() + ".tek cannot be read: File name too long",
       longbase.string() + ".tek: File name too long"},
      {"a folder for the node and element file", tekfolder, tekfolder.string() + ".tek cannot be read: Is a directory",
       tekfolder.string() + ".tek: Is a directory"},
      {"a node count of 2^31", hugecount, "the node count 2147483648 is out of range 0 to 2147483647 (" +
                                               hugecount.string() + ".tek, line 1, column 1)",
       "the node count 2147483648 is out of range 0 to 2147483647 (" + hugecount.string() + ".tek, line 1, column 1)"},
      {"a load count of 2^32", hugeblock, "the load count 4294967296 is out of range 0 to 2147483647 (" +
                                              hugeblock.string() + ".knk, line 1, column 1)",
       "the load count 4294967296 is out of range 0 to 2147483647 (" + hugeblock.string() + ".knk, line 1, column 1)"},
      {"an empty group file", nogroups, nogroups.string() + ".mlt, line 1",
       "NO MATERIALS DEFINED: the group file " + nogroups.string() + ".mlt is empty"},
      {"NUL bytes in the node and element file", nuls, nulsays, nulsays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openbefore();
    EXPECT_FALSE(model::openmodel(p, c.base).opened());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.calvorn), std::string::npos) << messages[0];
    const derbinrun::Outcome r = analyse(c.base);
    EXPECT_NE(r.status(), 0);
    EXPECT_NE(r.err.find(c.derbin), std::string::npos) << r.err;
  }

  // A save over a set whose nodal load file is a folder names the file and
  // what it is.
  const fs::path base = freshset("portal");
  fs::remove(base.string() + ".knk");
  fs::create_directories(base.string() + ".knk");
  openbefore();
  EXPECT_EQ(model::savemodel(p, base).code, model::SaveReport::Code::Failed);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(base.string() + ".knk cannot be read: Is a directory"), std::string::npos)
      << messages[0];
  EXPECT_EQ(messages[0].find("Invalid argument"), std::string::npos) << messages[0];
}

// The control file of an analysis or the model-size declaration far
// larger than any of its kind (another file under its name, or a damaged
// one; here 4 GiB, sparse): neither program reads it into memory. derbin
// refuses the control file, naming it and its size; both take the default
// sizes in place of the declaration and say why.
TEST_F(Unreadable, AProgramFileLargerThanAnyOfItsKindIsRefusedByNameAndSize) {
  const std::uintmax_t huge = std::uintmax_t{4} << 30;
  const std::string holds = " holds 4.00 GiB (4294967296 bytes), more than ";
  const fs::path base = freshset("cantilever");

  writefile(app / "VOD.CTR", "\"" + base.string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
  fs::resize_file(app / "VOD.CTR", huge);
  derbinrun::Outcome r = derbinrun::run(app);
  EXPECT_NE(r.status(), 0);
  EXPECT_NE(r.err.find("NOT CORRECTLY STARTED: the control file " + (app / "VOD.CTR").string() +
                       " is refused, it" + holds + "a control file holds (64 KiB): it is not read"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(app / "VOD.CTR"));
  EXPECT_FALSE(fs::exists(base.string() + ".RVP"));

  const fs::path decmem = app / "decmem.DAT";
  const std::string declared = slurp(decmem);
  fs::resize_file(decmem, huge);
  const std::string large = "The model-size declaration " + decmem.string() + holds +
                            "a declaration holds (64 KiB): it is not read, and the default sizes are used.";
  r = analyse(base);
  EXPECT_EQ(r.status(), 0) << r.err;
  EXPECT_NE(r.err.find(std::string(model::kModelSizeMessage) + "  " + large), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(base.string() + ".RVP"));
  model::PlainMarks marks;
  messages.clear();
  EXPECT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::string(model::kModelSizeMessage) + "\n\n" + large);
  EXPECT_TRUE(model::openmodel(p, base).opened());
  writefile(decmem, declared);
}

// Program files that are there and fail as they are read (a read error of
// the disk) are named with the reason, never taken for missing ones:
// calvorn does not start without its catalogue and says which file and
// why; the declaration's defaults are used, with the reason, and the file
// is left as it is (it may read next time). A catalogue of 4 GiB is
// refused by its size, unread, by calvorn and by derbin.
TEST_F(Unreadable, AProgramFileThatCannotBeReadIsNamedWithTheReason) {
  const std::string eio = std::strerror(EIO);
  model::PlainMarks marks;
  for (const std::string name : {"ELTYP.DAT", "ELDES.DAT"}) {
    SCOPED_TRACE(name);
    pio::setReadFault([name](const fs::path& f) { return f.filename() == name ? EIO : 0; });
    messages.clear();
    EXPECT_EQ(model::startup(p, marks, {}), model::StartResult::EndProgram);
    pio::setReadFault(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "calvorn cannot start: it cannot read " + (app / name).string() + ": " + eio +
                               ". Put a sound copy of " + name + " in " + app.string() + ".");
  }

  const fs::path decmem = app / "decmem.DAT";
  const std::string declared = slurp(decmem);
  pio::setReadFault([decmem](const fs::path& f) { return f == decmem ? EIO : 0; });
  messages.clear();
  EXPECT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
  pio::setReadFault(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::string(model::kModelSizeMessage) + "\n\nThe model-size declaration " + decmem.string() +
                             " cannot be read: " + eio + ". The default sizes are used; the file is left as it is.");
  EXPECT_EQ(slurp(decmem), declared);
  // The defaults open the bundled examples.
  for (const char* name : {"portal", "plate", "cantilever"}) EXPECT_TRUE(model::openmodel(p, freshset(name)).opened()) << name;

  const fs::path eltyp = app / "ELTYP.DAT";
  const std::string catalogue = slurp(eltyp);
  fs::resize_file(eltyp, std::uintmax_t{4} << 30);
  const std::string large = "cannot read " + eltyp.string() +
                            ": it holds 4.00 GiB (4294967296 bytes), more than a catalogue of element types holds (64 "
                            "KiB)";
  messages.clear();
  EXPECT_EQ(model::startup(p, marks, {}), model::StartResult::EndProgram);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "calvorn cannot start: it " + large + ". Put a sound copy of ELTYP.DAT in " + app.string() + ".");
  const derbinrun::Outcome r = analyse(freshset("cantilever"));
  EXPECT_NE(r.status(), 0);
  EXPECT_NE(r.err.find(large), std::string::npos) << r.err;
  writefile(eltyp, catalogue);
}

// A folder that can be written and entered but not read (listed): derbin
// opens the model's files by their names, as calvorn does, and runs; a
// model named in another case than its files, which only a listing of
// the folder would find, is refused, naming the folder and the reason.
// (As the administrator, whom no permission keeps from reading a folder,
// derbin runs as another user.)
TEST_F(Unreadable, AFolderThatCannotBeListedIsNamedWithTheReason) {
  const fs::path dir = work / "unlisted";
  fs::create_directories(dir);
  copyset(example("cantilever"), dir / "m");
  std::vector<std::string> through;
  if (::geteuid() == 0) {
    through = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    fs::permissions(root, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(app, fs::perms::all);
  }
  const fs::perms writeonly = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                              fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;
  fs::permissions(dir, writeonly);
  auto run = [&](const std::string& name) {
    writefile(app / "VOD.CTR", "\"" + (dir / name).string() + "\"\r\n0,1,3,0,1,1,1,1\r\n");
    fs::permissions(app / "VOD.CTR", fs::perms::all);
    return derbinrun::run(app, 60000, {}, {}, through);
  };
  derbinrun::Outcome r = run("m");
  EXPECT_EQ(r.status(), 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "m.RVP"));
  r = run("M");
  EXPECT_NE(r.status(), 0);
  EXPECT_NE(r.err.find("MODEL FILE NOT FOUND: " + (dir / "M.tek").string() + " (the folder " + dir.string() +
                       " cannot be read to find it under another case of its name: " + std::strerror(EACCES) +
                       "; give yourself read permission on it)"),
            std::string::npos)
      << r.err;
  fs::permissions(dir, fs::perms::owner_all);
}

// A read of a model file that fails once while the open digests the set,
// where the readers read it (a read error that the disk put right on the
// next read): the model opens, and its next save asks nothing of a change
// by another program, for nothing changed.
TEST_F(Unreadable, AReadThatFailedOnceAtTheOpenIsNoChangeAtTheNextSave) {
  const fs::path base = freshset("portal");
  const fs::path knk = base.string() + ".knk";
  const std::thread::id reader = std::this_thread::get_id();
  std::atomic<int> failed{0};
  pio::setReadFault([&](const fs::path& f) {
    return f == knk && std::this_thread::get_id() != reader && failed++ == 0 ? EIO : 0;
  });
  std::vector<std::string> questions;
  p.model.hooks.confirm = [&](const std::string& q) {
    questions.push_back(q);
    return false;
  };
  ASSERT_TRUE(model::openmodel(p, base).opened());
  EXPECT_GE(failed.load(), 1);
  pio::setReadFault(nullptr);
  p.model.analysis.renumber = 0;
  p.model.loadval(1, 1) *= 2;
  EXPECT_TRUE(model::savemodel(p, base).ok());
  EXPECT_TRUE(questions.empty()) << questions.front();
}

// A load case with more constraints or loads than the declaration allows
// per load case: calvorn refuses to open the model and names the size to
// raise; derbin, whose tables are sized from the model, solves it.
TEST_F(Unreadable, CalvornRefusesMoreLoadsPerLoadCaseThanDeclaredAndDerbinSolvesThem) {
  const std::string declared = slurp(app / "decmem.DAT");
  struct Case {
    const char* what;
    const char* knk;
    int room, needed;
  };
  const Case cases[] = {
      {"constraints", nullptr, 5, 6},
      {"nodal loads", "7\r\n5,3,-1000\r\n5,1,1\r\n5,2,1\r\n4,1,1\r\n4,2,1\r\n4,3,1\r\n3,3,1\r\n", 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path base = freshset("cantilever");
    if (c.knk) writefile(base.string() + ".knk", c.knk);
    writefile(app / "decmem.DAT", "5000\r\n5000\r\n" + std::to_string(c.room) + "\r\n5000\r\n2000\r\n200\r\n4\r\n");
    model::PlainMarks marks;
    ASSERT_EQ(model::startup(p, marks, {}), model::StartResult::Ready);
    messages.clear();
    EXPECT_EQ(model::openmodel(p, base).code, model::OpenResult::Code::Refused);
    ASSERT_EQ(messages.size(), 1u);
    const std::string says = "Increase number of Boundary Condition per loadcase to " + std::to_string(c.needed);
    EXPECT_NE(messages[0].find(says), std::string::npos) << messages[0];
    const derbinrun::Outcome r = analyse(base);
    EXPECT_EQ(r.status(), 0) << r.err;
    EXPECT_EQ(r.err.find("Increase number"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(base.string() + ".RVP"));
  }
  writefile(app / "decmem.DAT", declared);
}

}  // namespace
