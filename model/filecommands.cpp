#include "model/filecommands.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "model/analysedtables.h"
#include "model/buoyancy.h"
#include "model/fileio_internal.h"
#include "model/groupproperties.h"
#include "model/modelfiles.h"
#include "model/renumber.h"
#include "model/resultstamp.h"
#include "model/sizecheck.h"
#include "platform/io/digest.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "platform/io/numfmt.h"

namespace model {

namespace {

using Code = FileStatus::Code;

// Passes each message on once: while a model is opened, every reader that
// runs the size check would repeat the same complaint.
class OnceMessages {
 public:
  explicit OnceMessages(Model& m) : m_(m), saved_(m.hooks.message) {
    m_.hooks.message = [this](const std::string& text, MessageIcon icon) {
      if (!seen_.insert(text).second) return;
      if (saved_) saved_(text, icon);
    };
  }
  ~OnceMessages() { m_.hooks.message = saved_; }
  OnceMessages(const OnceMessages&) = delete;
  OnceMessages& operator=(const OnceMessages&) = delete;

 private:
  Model& m_;
  std::function<void(const std::string&, MessageIcon)> saved_;
  std::set<std::string> seen_;
};

std::string largemessage(const std::string& what) {
  return "Error: Model to large, " + what + ". Increase it on Model Size declairation form.";
}

void zerotemporary(WorkTables& w) {
  if (w.tmpnodes.inbounds(0, 0)) w.tmpnodes(0, 0) = 0;
  if (w.tmpelements.inbounds(0, 0)) w.tmpelements(0, 0) = 0;
}

// One line of the digests of the model files: the extension and the
// file's digest, "-" for a file that does not exist.
std::string digestline(const std::string& ext, const std::string* content) {
  return ext + " " + (content ? pio::sha256hex(*content) : std::string("-")) + "\n";
}

std::string folderof(const std::filesystem::path& base) {
  const std::filesystem::path f = base.parent_path();
  return f.empty() ? std::filesystem::current_path().string() : f.string();
}

std::string sameplace(const std::filesystem::path& base) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(base, ec);
  return (ec ? base : a).lexically_normal().string();
}

// What a recovery from the save journal did, in a sentence for the user;
// where it could not be done, what to do, ending as `by` says.
std::string recoverytext(const pio::FileSetRecovery& r, const std::filesystem::path& base, RecoveryBy by) {
  const std::string what = "The last save of the model " + base.string() + " was interrupted";
  const std::string refused = by == RecoveryBy::Open ? "The model was not opened" : "The run was refused";
  const std::string again = by == RecoveryBy::Open ? "open the model again" : "run the analysis again";
  switch (r.code) {
    case pio::FileSetRecovery::Code::None: return {};
    case pio::FileSetRecovery::Code::Unchanged:
      return what + " before it changed a file: the model files are as they were before that save.";
    case pio::FileSetRecovery::Code::Completed:
      return what + " while it replaced the files. The save has been completed: the model files hold the model as "
                    "it was saved.";
    case pio::FileSetRecovery::Code::Restored:
      return what + " while it replaced the files. The files it had replaced have been put back: the model files "
                    "are as they were before that save.";
    case pio::FileSetRecovery::Code::Failed:
      return what + ", and its files could not be put right (" + r.reason + "). " + refused + ": check its files.";
    case pio::FileSetRecovery::Code::NoJournal: {
      // No save was interrupted: something else took the journal's name.
      const std::filesystem::path journal = savejournal(base);
      return "The journal " + journal.string() + " cannot be read: " + r.reason + ". " + journal.filename().string() +
             " stands under the name that a save of the model takes for its journal, and no save wrote it. " +
             refused + ": move or rename it, then " + again + ".";
    }
    case pio::FileSetRecovery::Code::Busy:
      return folderlockedtext(base, r.reason) + (by == RecoveryBy::Open ? " The open" : " This run") + " waited " +
             secondstext(r.waited) + " for it and was given up: nothing was read or changed. " +
             (by == RecoveryBy::Open ? "Open the model" : "Run the analysis") +
             " again once that process has let go of the folder.";
  }
  return {};
}

// Says in one message what the readers told of, when they told anything.
void sayread(const Model& m, const ReadNotices& notices) {
  std::string text;
  for (const std::string& n : notices.notices()) text += (text.empty() ? "" : "\n\n") + n;
  if (!text.empty()) m.say(text, MessageIcon::Exclamation);
}

// What the model took in the place of the missing file `ext` of its set
// (the model just opened, its tables as a new model has them where the
// file was missing), in a line for the user.
std::string takeninplace(const Model& m, const std::string& ext) {
  auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
  if (ext == ".rot") return "(element rotations): the angle 0 for every element";
  if (ext == ".gra") return "(construction geometry): none";
  if (ext == ".vpl") return "(constraints): none";
  if (ext == ".knk") return "(nodal loads and masses): none";
  if (ext == ".ell") return "(element loads): none";
  if (ext == ".lcd") {
    const int n = m.loadcasecount();
    if (n == 1 && m.lcname.size() > 1)
      return "(load cases): load case 1, " + quoted(m.lcname[1]) + ", of applied loads";
    return "(load cases): " + std::to_string(n) + " load cases of applied loads";
  }
  if (ext == ".lco") {
    if (m.combcount() == 1 && m.combname.size() > 1)
      return "(load combinations): combination 1, " + quoted(m.combname[1]) + ", of load case 1 alone";
    return "(load combinations): " + std::to_string(m.combcount()) + " combinations";
  }
  if (ext == ".mlt") {
    std::string text = "(material groups): ";
    if (m.groupcount() != 1 || m.groupname.size() < 2 || !m.groupprop.inbounds(1, kThickness))
      return text + std::to_string(m.groupcount()) + " groups";
    auto value = [&](GroupProperty k) { return pio::generalNumber(m.groupprop(1, k), 7); };
    return text + "group 1, " + quoted(m.groupname[1]) + ", with E " + value(kModulus) + ", Poisson's ratio " +
           value(kPoisson) + ", specific mass " + value(kSpecificMass) + " and thickness or area " +
           value(kThickness) + ", for every element";
  }
  return {};
}

// Which files of the set a model may be without: the patches and the
// description, which older sets do not have. Every save writes the others.
bool mayhavenot(const std::string& ext) { return ext == ".pat" || ext == ".txt"; }

}  // namespace

const std::vector<std::string>& setextensions() {
  static const std::vector<std::string> ext = {".tek", ".rot", ".gra", ".vpl", ".knk", ".mlt",
                                               ".lcd", ".lco", ".ell", ".pat", ".txt"};
  return ext;
}

std::filesystem::path savejournal(const std::filesystem::path& base) { return base.string() + ".journal"; }

bool recoversave(const std::filesystem::path& base, std::string& said, RecoveryBy by, const pio::LockWait& wait,
                 bool* busy) {
  const pio::FileSetRecovery r = pio::recoverFileSet(savejournal(base), wait);
  said = recoverytext(r, base, by);
  if (busy) *busy = r.code == pio::FileSetRecovery::Code::Busy;
  return r.code != pio::FileSetRecovery::Code::Failed && r.code != pio::FileSetRecovery::Code::NoJournal &&
         r.code != pio::FileSetRecovery::Code::Busy;
}

std::string folderlockedtext(const std::filesystem::path& base, const std::string& holder) {
  return "The folder " + folderof(base) + " of the model " + base.filename().string() + " is locked by " +
         (holder.empty() ? std::string("another process (which one the system does not tell here: it may run on "
                                       "another computer that shares the folder)")
                         : holder) +
         ". Saves, opens and analyses of the models in a folder wait for one another while one of them works with "
         "the files.";
}

std::string secondstext(std::chrono::milliseconds t) {
  const long long tenths = (t.count() + 50) / 100;
  if (tenths % 10 == 0) return std::to_string(tenths / 10) + (tenths == 10 ? " second" : " seconds");
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " seconds";
}

namespace {

// How calvorn waits for the folder of `base` that another process holds:
// after each lockPatience() it asks whether to wait on (`what` is waiting:
// "The open", "The save"); `asked` is set once a question was put.
pio::LockWait askingwait(const Model& m, const std::filesystem::path& base, const char* what, bool& asked) {
  pio::LockWait wait;
  wait.again = [&m, base, what, &asked, patience = wait.patience](const std::string& holder,
                                                                  std::chrono::milliseconds waited) {
    if (!m.hooks.confirm) return false;
    asked = true;
    return m.confirm(folderlockedtext(base, holder) + " " + what + " has waited " + secondstext(waited) +
                     " for it. Wait " + secondstext(patience) + " more? (No gives it up: nothing is changed.)");
  };
  return wait;
}

}  // namespace

std::string setdigest(const std::filesystem::path& base) {
  // The files are digested side by side: the largest alone takes the time.
  const std::vector<std::string>& exts = setextensions();
  std::vector<std::string> lines(exts.size());
  std::vector<std::thread> pool;
  for (std::size_t k = 0; k < exts.size(); ++k) {
    const std::filesystem::path file = pio::modelFile(base, exts[k]);
    std::error_code ec;
    // A link that leads nowhere is there, and unreadable.
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
      lines[k] = digestline(exts[k], nullptr);
      continue;
    }
    pool.emplace_back([file, &ext = exts[k], &line = lines[k]] {
      const std::optional<std::string> d = pio::filedigest(file);
      line = ext + " " + (d ? *d : std::string("unreadable")) + "\n";
    });
  }
  for (std::thread& t : pool) t.join();
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

namespace {

// What clearing does after the sizing: `fresh` says whether the tables
// were re-created.
void emptymodel(Document& d, const StartupHooks& hooks, bool fresh) {
  Model& m = d.model;
  setdefaultcolors(d);
  emptycounts(m);
  if (!fresh) {
    // The tables could not be re-created: empty the ones that count.
    if (!m.loadnode.data.empty()) m.loadnode(0, 0) = 0;
    if (!m.combfactor.data.empty()) m.combfactor(0, 0) = 0;
    if (!m.elemloads.data.empty()) m.elemloads(0, 0, 0) = 0;
    if (!m.patches.data.empty()) m.patches(0, 0, 0) = 0;
    if (!d.selection.selnodes.empty()) d.selection.selnodes[0] = 0;
    if (!d.selection.selelems.empty()) d.selection.selelems[0] = 0;
    zerotemporary(d.work);
  }
  d.results.resultsloaded = false;
  m.description.clear();
  newmodeldefaults(d, hooks);
}

}  // namespace

bool clearmodel(Document& d, const StartupHooks& hooks) {
  const bool fresh = redimmodel(d);
  emptymodel(d, hooks, fresh);
  return fresh;
}

std::unique_ptr<Document> clearmodelkeeping(Document& d, const StartupHooks& hooks) {
  // Everything but the tables is copied, while they are set aside; the
  // sizing then moves them over.
  auto kept = [&] {
    Document tables;
    swaptables(d, tables);
    auto rest = std::make_unique<Document>(d);
    swaptables(d, tables);
    return rest;
  }();
  const bool fresh = redimmodel(d, kept.get());
  // The tables could not be re-created and are emptied in place: the
  // document as it was is a copy.
  if (!fresh) *kept = d;
  emptymodel(d, hooks, fresh);
  return kept;
}

OpenResult openmodel(Document& d, const std::filesystem::path& base, const StartupHooks& hooks,
                     const OpenProgress& progress) {
  Model& m = d.model;
  OpenResult result;
  // A save that was interrupted is put right before anything is read.
  std::string recovered;
  bool asked = false, busy = false;
  const bool putright = recoversave(base, recovered, RecoveryBy::Open, askingwait(m, base, "The open", asked), &busy);
  if (busy) {
    // A user who answered No has been told what holds the folder.
    if (!asked) m.say(recovered, MessageIcon::Exclamation);
    result.code = OpenResult::Code::Busy;
    result.problems.push_back(recovered);
    return result;
  }
  if (!recovered.empty()) {
    m.say(recovered, MessageIcon::Exclamation);
    result.recovery = recovered;
  }
  if (!putright) {
    result.code = OpenResult::Code::Unreadable;
    result.problems.push_back(recovered);
    return result;
  }
  const std::filesystem::path tek = pio::modelFile(base, ".tek");
  std::error_code ec;
  std::string why;
  switch (pio::probeFile(tek, &why)) {
    case pio::Presence::Absent:
      m.say("Model file " + tek.string() + " not found.", MessageIcon::Exclamation);
      result.code = OpenResult::Code::NotFound;
      return result;
    case pio::Presence::Unreadable: {
      const std::string text = unreadablefile(tek, why) + " The model was not opened.";
      m.say(text, MessageIcon::Exclamation);
      result.code = OpenResult::Code::Unreadable;
      result.problems.push_back(text);
      return result;
    }
    case pio::Presence::File: break;
  }
  // A file far larger than any model file of the declared size is not read
  // (nor digested): it would not fit the memory, nor the tables.
  if (const std::string large = oversizedfile(base, setextensions(), m.sized); !large.empty()) {
    const std::string text = large + " The model was not opened.";
    m.say(text, MessageIcon::Exclamation);
    result.code = OpenResult::Code::Unreadable;
    result.problems.push_back(text);
    return result;
  }
  // The files as they are before they are read: a change made by another
  // program while they are read shows at the next save. They are digested
  // while the sizes they need are counted.
  std::future<std::string> digesting = std::async(std::launch::async, [&base] { return setdigest(base); });
  // A model larger than the declaration is refused before anything is
  // read, in one message that names every size to increase.
  if (const std::string large = toolargemessage(neededsizes(base), m.sized); !large.empty()) {
    digesting.wait();
    m.say(large, MessageIcon::Exclamation);
    result.code = OpenResult::Code::Refused;
    return result;
  }
  const std::string digest = digesting.get();
  // The document as it was, given back when the file set cannot be taken.
  std::unique_ptr<Document> before = clearmodelkeeping(d, hooks);
  m.modelbase = base.string();
  m.sizeerror = false;
  // Result files beside the model are read again for it.
  d.results.resultsloaded = false;
  d.results.resultsvoidbefore = std::filesystem::file_time_type::min();
  bool refused = false, damaged = false;
  // The sizes of the files present, for the progress.
  std::uintmax_t total = 0, done = 0;
  std::map<std::string, std::uintmax_t> sizes;
  if (progress) {
    for (const std::string& ext : setextensions()) {
      const std::uintmax_t n = std::filesystem::file_size(pio::modelFile(base, ext), ec);
      if (!ec) total += sizes[ext] = n;
    }
  }
  auto reading = [&](const char* ext) {
    const auto it = sizes.find(ext);
    if (it == sizes.end()) return;
    progress(pio::modelFile(base, ext), total ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
    done += it->second;
  };
  // What the readers take but tell of (a file that may be cut short, a
  // constraint given twice), said once the model is open.
  ReadNotices notices;
  int droppedpatches = 0;
  {
    OnceMessages once(m);
    auto take = [&](const char* ext, const FileStatus& s) {
      if (s.ok()) return;
      if (s.code == Code::Missing && std::string(ext) != ".tek") {
        if (!mayhavenot(ext)) result.missing.push_back(ext);
        return;
      }
      if (s.code == Code::Capacity) {
        refused = true;
        // The node, element and graphics files and the group file have
        // named the exceeded size through the size check.
        const std::string e(ext);
        if (s.reported || e == ".tek" || e == ".gra") return;
        // The size, named once whichever files exceed it (the load cases
        // of the load, load case and element load files alike).
        std::string what = s.message;
        const std::string file = pio::modelFile(base, ext).string() + ": ";
        if (what.rfind(file, 0) == 0) what.erase(0, file.size());
        // Patches have fixed limits; the rest is declared.
        m.say(e == ".pat" ? "Error: Model to large, " + what + "." : largemessage(what), MessageIcon::Exclamation);
        return;
      }
      // Once the model is refused for its size its tables no longer hold
      // what the later files refer to: only sizes are reported from then on.
      if (refused || m.sizeerror) return;
      damaged = true;
      const std::filesystem::path file = pio::modelFile(base, ext);
      const std::string text = (s.code == Code::Unreadable ? unreadablefile(file, s.message)
                                                           : "Error while reading " + file.string() + ": " + s.message + ".") +
                               " The model was not opened.";
      result.problems.push_back(text);
      if (!s.reported) m.say(text, MessageIcon::Exclamation);
    };
    // A file whose references point into a file that could not be read
    // is not read: they cannot be checked (the model is not opened anyway).
    auto readable = [](const FileStatus& s) { return s.ok() || s.code == Code::Missing; };
    reading(".tek");
    const FileStatus tek = readtek(m, base);
    take(".tek", tek);
    reading(".gra");
    const FileStatus gra = readgra(m, base);
    take(".gra", gra);
    reading(".vpl");
    if (tek.ok()) take(".vpl", readvpl(m, base));
    reading(".knk");
    if (tek.ok()) take(".knk", readknk(m, base));
    reading(".mlt");
    take(".mlt", readmlt(m, base));
    reading(".lcd");
    const FileStatus lcd = readlcd(m, base);
    take(".lcd", lcd);
    reading(".lco");
    if (readable(lcd)) take(".lco", readlco(m, base));
    reading(".ell");
    if (tek.ok()) take(".ell", readell(m, base));
    const int slots = std::min(m.slotcount(), m.elements.ubound0());
    for (int e = 1; e <= slots && e < static_cast<int>(m.elemrot.size()); ++e) m.elemrot[e] = 0;
    // One angle per element of the ".tek": once a file was refused the
    // tables no longer hold its elements to count the angles against.
    reading(".rot");
    if (tek.ok() && !refused && !damaged && !m.sizeerror) take(".rot", readrot(m, base));
    reading(".pat");
    // Without the construction geometry the patches built on it are left
    // out, and counted for the message below.
    if (gra.code == Code::Missing)
      take(".pat", readpatwithoutgra(m, base, droppedpatches));
    else if (readable(gra))
      take(".pat", readpat(m, base));
    reading(".txt");
    take(".txt", readtxt(m, base));
    refused = refused || m.sizeerror;
  }
  if (progress) progress({}, 1.0);

  if (refused || damaged) {
    // Nothing of a model that does not fit or cannot be read is kept: the
    // model before stays, under its own name.
    d = std::move(*before);
    result.code = refused ? OpenResult::Code::Refused : OpenResult::Code::Unreadable;
    return result;
  }
  m.diskbase = sameplace(base);
  m.diskdigest = digest;
  tablesasfiles(m, base);
  result.code = OpenResult::Code::Opened;
  // A file of the set that is missing is named with what the model took
  // in its place, which the next save writes as the model's own.
  if (!result.missing.empty()) {
    std::string text = "Files of the model " + base.string() +
                       " are missing. The model was opened with what a new model has in their place:";
    for (const std::string& ext : result.missing) {
      text += "\n" + pio::modelFile(base, ext).filename().string() + " " + takeninplace(m, ext);
      if (ext == ".gra" && droppedpatches > 0)
        text += ", and so the " + std::to_string(droppedpatches) + (droppedpatches == 1 ? " patch" : " patches") +
                " of " + pio::modelFile(base, ".pat").filename().string() + ", whose sides are made of it, " +
                (droppedpatches == 1 ? "is" : "are") + " left out";
      text += ".";
    }
    text += "\nA save writes these as the model's files, and so does Analyse, which saves the model first: if the "
            "files were lost, put them back and open the model again before either.";
    m.say(text, MessageIcon::Exclamation);
  }
  sayread(m, notices);
  return result;
}

const std::vector<std::string>& resultextensions() {
  // The geometry file ".DAT" stays: a model imported from another format
  // may keep its own ".dat" beside it, and every run that reads the
  // geometry writes it first.
  static const std::vector<std::string> ext = {".MAT", ".GPD", ".MAS", ".EMS", ".EIG", ".RVP",
                                               ".KRT", ".RSA", ".RLA", ".NSR", ".NSL", ".NSA",
                                               ".NLA", ".GSR", ".LSR", ".LES", std::string(kStampExt)};
  return ext;
}

int longestaddedtoname() {
  // Digits of the largest process number the system gives (4194304).
  constexpr int kProcessDigits = 7;
  // The temporary of the journal: ".<name>.journal.<mark>.<process number>.<six characters>".
  std::size_t most = 1 + std::string(".journal").size() + 1 + pio::kJournalTempMark.size() + 1 + kProcessDigits + 1 + 6;
  for (const std::string& ext : setextensions())
    most = std::max(most, 1 + ext.size() + 7 + 4);  // ".<name><ext>.XXXXXX.old"
  for (const std::string& ext : resultextensions())
    most = std::max(most, 1 + ext.size() + 1 + kSolverTempMark.size() + 1 + kProcessDigits + 1 + 6);
  return static_cast<int>(most);
}

std::string namefault(const std::filesystem::path& base) {
  const std::string name = base.filename().string();
  const std::filesystem::path folder = base.parent_path().empty() ? std::filesystem::path(".") : base.parent_path();
  if (name.empty())
    return "The name " + base.string() + ".tek has no model name before its extension: the files of the model would "
           "be hidden files that the solver refuses. Choose a name such as frame.tek.";
  // The control file of an analysis names the model in double quotes, on
  // one line.
  for (const char c : base.string())
    if (c == '"' || c == '\r' || c == '\n')
      return "The model " + base.string() + " cannot be saved under this name: it holds " +
             (c == '"' ? std::string("a double quote") : std::string("a line break")) +
             ", which the name of a model cannot hold (an analysis names the model in double quotes). Choose "
             "another name.";
  // The folder's own limits where it tells them.
  long namemax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  long pathmax = ::pathconf(folder.c_str(), _PC_PATH_MAX);
  if (namemax <= 0) namemax = 255;
  if (pathmax <= 0) pathmax = 4096;
  // The limits count bytes: a character beyond ASCII takes two to four of
  // them in a name. Where the name has such characters, its length is told
  // in both, and the limit in bytes.
  auto length = [](const std::string& text) {
    const std::size_t chars = static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (chars == text.size()) return std::to_string(text.size()) + " characters";
    return std::to_string(text.size()) + " bytes (" + std::to_string(chars) +
           " characters, some of them of several bytes)";
  };
  auto unit = [](const std::string& text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    return std::string(ascii ? " characters" : " bytes");
  };
  const long added = longestaddedtoname();
  const long roomname = namemax - added;
  if (static_cast<long>(name.size()) > roomname) {
    const std::string u = unit(name);
    return "The model name " + name + " is too long: it has " + length(name) + ", and a name in " + folder.string() +
           " may have at most " + std::to_string(namemax) + u + ". The programs add up to " + std::to_string(added) +
           " characters to the model's name for the files they keep beside it (the temporaries of a save and of "
           "an analysis, the previous version, the stamp of the results), so a model name may have at most " +
           std::to_string(roomname) + u +
           (u == " bytes" ? " (as many characters of a-z, 0-9 and the like, of one byte each; fewer of others)" : "") +
           ". Choose a shorter name.";
  }
  // The path of the longest such file, and the end of the text.
  const long roompath = pathmax - 1 - added;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(base, ec);
  const std::string path = (ec ? base : whole).string();
  if (static_cast<long>(path.size()) > roompath) {
    const std::string u = unit(path);
    return "The path of the model " + path + " is too long: it has " + length(path) +
           ", and the programs add up to " + std::to_string(added) +
           " characters to it for the files they keep beside the model, within the limit of " +
           std::to_string(pathmax) + u + " for a path, so the model's path may have at most " +
           std::to_string(roompath) + u + ". Choose a shorter name or folder.";
  }
  return {};
}

std::string chosennamefault(const std::filesystem::path& chosen) {
  const std::string text = chosen.string();
  // The name as typed, or the whole path where its folder holds the fault.
  auto named = [&](const char* what) {
    const std::string name = chosen.filename().string();
    return name.find_first_of(what) != std::string::npos ? name : text;
  };
  if (text.find('"') != std::string::npos)
    return "The name " + named("\"") + " holds a double quote (\"), which the name of a model cannot " +
           "hold: the file dialog reads quotes as a list of names, and an analysis names the model in double " +
           "quotes. Type the name without quotes.";
  if (text.find_first_of("\r\n") != std::string::npos)
    return "The name " + named("\r\n") + " holds a line break, which the name of a model cannot hold. " +
           "Type the name on one line.";
  return {};
}

namespace {

// What a save changes in memory before it writes, kept to be put back
// when the save does not happen.
struct BeforeSave {
  Model model;
  Results results;  // without the element results, which a save leaves alone
  std::vector<int> selnodes, nodepos;
  Array2<float> nodework;
  Array2<std::uint8_t> elemviewflag;
  std::array<int, 5> viewcount;

  explicit BeforeSave(const Document& d)
      : model(d.model), selnodes(d.selection.selnodes), nodepos(d.selection.nodepos), nodework(d.work.nodework),
        elemviewflag(d.work.elemviewflag), viewcount(d.viewsets.viewcount) {
    results.npostelems = d.results.npostelems;
    results.nodalforces = d.results.nodalforces;
    results.forcenodes = d.results.forcenodes;
    results.postelems = d.results.postelems;
    results.resultsloaded = d.results.resultsloaded;
    results.resultsvoidbefore = d.results.resultsvoidbefore;
  }
  void restore(Document& d) const {
    d.model = model;
    d.selection.selnodes = selnodes;
    d.selection.nodepos = nodepos;
    d.work.nodework = nodework;
    d.work.elemviewflag = elemviewflag;
    d.viewsets.viewcount = viewcount;
    d.results.npostelems = results.npostelems;
    d.results.nodalforces = results.nodalforces;
    d.results.forcenodes = results.forcenodes;
    d.results.postelems = results.postelems;
    d.results.resultsloaded = results.resultsloaded;
    d.results.resultsvoidbefore = results.resultsvoidbefore;
  }
};

// An element whose group the set to be written does not define, in a
// sentence: the node and element file would name a group that the group
// file does not hold, and the set written could not be opened again.
// Empty when every element names one of the model's groups (or 0).
std::string undefinedgroup(const Model& m) {
  const int groups = m.groupprop.data.empty() ? 0 : std::clamp(m.groupcount(), 0, m.groupprop.ubound0());
  const int slots = std::min(slotlimit(m), static_cast<int>(m.elemgroup.size()) - 1);
  for (int e = 1; e <= slots; ++e) {
    if (m.elements(e, 0) <= 0) continue;
    const int g = m.elemgroup[e];
    if (g >= 0 && g <= groups) continue;
    return "Element " + std::to_string(e) + " names group " + std::to_string(g) + ", and the model has " +
           std::to_string(groups) + (groups == 1 ? " group" : " groups") +
           ": saved so, the model could not be opened again. Give the element one of the model's groups (or add "
           "the group) and save again.";
  }
  return {};
}

}  // namespace

std::vector<SetText> settexts(Model& m) {
  std::vector<SetText> set;
  std::string tek, rot;
  tektexts(m, tek, rot);
  set.push_back({".tek", std::move(tek), true});
  set.push_back({".rot", std::move(rot), true});
  set.push_back({".gra", gratext(m), false});
  set.push_back({".vpl", vpltext(m), true});
  set.push_back({".knk", knktext(m), true});
  set.push_back({".mlt", mlttext(m), true});
  set.push_back({".lcd", lcdtext(m), true});
  set.push_back({".lco", lcotext(m), false});
  set.push_back({".ell", elltext(m), true});
  set.push_back({".pat", pattext(m), false});
  set.push_back({".txt", txttext(m), false});
  return set;
}

bool preparesave(Document& d) {
  Model& m = d.model;
  packelements(d);
  buoyancypressures(m);  // the element loads of buoyancy cases as the water stands
  if (m.analysis.renumber == 1 && m.nodecount() > 0) {
    renumbernodes(d);
    return true;
  }
  return false;
}

SaveReport savemodel(Document& d, const std::filesystem::path& base) {
  Model& m = d.model;
  SaveReport report;
  // A set that this program would refuse to open is not written.
  if (const std::string fault = undefinedgroup(m); !fault.empty()) {
    report.code = SaveReport::Code::Failed;
    m.say("Error occurred while trying to save model. Model Not saved, please retry.\n\n" + fault +
              " The files of the model are as they were.",
          MessageIcon::Exclamation);
    return report;
  }
  const BeforeSave before(d);

  report.renumbered = preparesave(d);
  std::vector<SetText> set;
  try {
    set = settexts(m);
  } catch (const detail::UnwritableValue& u) {
    // Written, the set could not be opened again: nothing is written.
    before.restore(d);
    report.code = SaveReport::Code::Failed;
    m.say("Error occurred while trying to save model. Model Not saved, please retry.\n\n" +
              detail::unwritablemessage(base, u) + " The files of the model are as they were.",
          MessageIcon::Exclamation);
    return report;
  }

  // What is on disk decides what is written (the files whose bytes
  // change) and what is asked: it is read under the folder's lock, which
  // every save there holds while it replaces files, and the files are
  // replaced before the lock is let go, so that the set on disk is always
  // the whole set of one save. A question is asked with the lock let go;
  // the files are then read again, and asked about again only when they
  // changed once more meanwhile.
  const std::string folder = folderof(base);
  std::string agreedother;                  // the files on disk the user agreed to replace
  std::vector<std::string> agreedprotected;  // the write-protected files the user agreed to replace
  std::string saved;                         // the digests of the files after the save
  pio::FileSetOutcome r;
  bool inputchanged = false;
  bool asked = false;
  const pio::LockWait wait = askingwait(m, base, "The save", asked);
  std::string unlocked;  // why the folder's lock could not be taken at all
  for (;;) {
    std::optional<pio::FileSetLock> lock(std::in_place, savejournal(base), wait);
    if (lock->state() == pio::FileSetLock::State::Busy) {
      const std::string holder = lock->reason();
      const std::chrono::milliseconds waited = lock->waited();
      lock.reset();
      before.restore(d);
      report.renumbered = false;
      // A user who answered No has been told what holds the folder.
      report.code = asked ? SaveReport::Code::Declined : SaveReport::Code::Failed;
      if (!asked)
        m.say("Error occurred while trying to save model. Model Not saved, please retry.\n\n" +
                  folderlockedtext(base, holder) + " The save waited " + secondstext(waited) +
                  " for it and was given up. The files of the model in " + folder + " are as they were.",
              MessageIcon::Exclamation);
      return report;
    }
    unlocked = lock->state() == pio::FileSetLock::State::Unlockable ? lock->reason() : std::string();
    std::vector<std::size_t> changed;
    std::vector<std::string> protectednames;
    std::string ondisk;  // the digests of the files now
    saved.clear();
    inputchanged = false;
    for (std::size_t k = 0; k < set.size(); ++k) {
      const SetText& f = set[k];
      const std::filesystem::path path = pio::modelFile(base, f.ext);
      std::string old, why;
      bool absent = false;
      // A file whose content was not read is not replaced: it may be the
      // only copy of what it holds.
      std::string unread = oversizedfile(path, f.ext, m.sized);
      if (unread.empty() && !pio::readRegularFile(path, old, &why, &absent) && !absent)
        unread = unreadablefile(path, why);
      if (!unread.empty()) {
        lock.reset();
        before.restore(d);
        report.code = SaveReport::Code::Failed;
        m.say("Error occurred while trying to save model. Model Not saved, please retry.\n\n" + unread +
                  " A save does not replace a file it cannot read. The files of the model in " + folder +
                  " are as they were.",
              MessageIcon::Exclamation);
        return report;
      }
      ondisk += absent ? digestline(f.ext, nullptr) : digestline(f.ext, &old);
      saved += digestline(f.ext, &f.text);
      if (!absent && old == f.text) continue;
      if (pio::isWriteProtected(path)) protectednames.push_back(path.string());
      // What the solver reads changed (not the views alone).
      inputchanged = inputchanged || (f.analysed && (absent || analysedpart(f.ext, old) != analysedpart(f.ext, f.text)));
      changed.push_back(k);
    }
    // Files that another program changed since this one read or wrote them
    // are replaced only when the user says so.
    if (m.diskbase == sameplace(base) && !m.diskdigest.empty() && ondisk != m.diskdigest && ondisk != agreedother) {
      lock.reset();
      const std::string question = "The files of the model " + base.filename().string() + " in " + folder +
                                   " were changed by another program since they were read or saved here. "
                                   "Replace them with this model?";
      if (!m.confirm(question)) {
        before.restore(d);
        report.code = SaveReport::Code::Declined;
        return report;
      }
      agreedother = ondisk;
      continue;
    }
    if (!protectednames.empty() && protectednames != agreedprotected) {
      lock.reset();
      std::string list;
      for (const std::string& n : protectednames) list += (list.empty() ? "" : ", ") + n;
      const std::string question =
          (protectednames.size() == 1 ? "The file " + list + " is write-protected. Replace it anyway?"
                                      : "The files " + list + " are write-protected. Replace them anyway?");
      if (!m.confirm(question)) {
        before.restore(d);
        report.renumbered = false;
        report.code = SaveReport::Code::Declined;
        return report;
      }
      agreedprotected = protectednames;
      continue;
    }
    std::vector<pio::FileReplacement> replacements;
    for (const std::size_t k : changed) replacements.push_back({pio::modelFile(base, set[k].ext), std::move(set[k].text)});
    // Results that the save leaves theirs keep a stamp that matches the
    // files it writes.
    if (!inputchanged) renewstamp(base);
    r = pio::replaceFileSet(replacements, *lock);
    break;
  }
  if (!r.ok) {
    before.restore(d);
    report.renumbered = false;
    report.code = SaveReport::Code::Failed;
    std::string text = "Error occurred while trying to save model. Model Not saved, please retry.\n\nThe files of " +
                       base.filename().string() + " could not be written in the folder " + folder + ": ";
    if (r.journalblocked)
      text += "what stands under the name " + r.file.filename().string() + " is no journal of a save (" + r.reason +
              "), and a save takes that name for its journal while it replaces the files. Move or rename it, then "
              "save again.";
    else
      text += r.reason + " (" + r.file.filename().string() + ")" +
              (r.permissions ? ": the new file could not be given the permissions of the file it replaces" : "") + ".";
    if (r.notrestored.empty()) {
      text += " The files of the model there are as they were.";
    } else {
      text += " These files could not be put back as they were:";
      for (const auto& [file, kept] : r.notrestored)
        text += "\n" + file.string() +
                (kept.empty() ? std::string(" (it did not exist before)") : " (its previous version is " + kept.string() + ")");
      if (r.journalkept) text += "\nThe next open of the model puts them back.";
    }
    m.say(text, MessageIcon::Exclamation);
    return report;
  }
  m.diskbase = sameplace(base);
  m.diskdigest = saved;
  tablesasfiles(m, base);
  if (!unlocked.empty())
    m.say("The model was saved in " + folder + " without the lock of the folder, which cannot be taken: " + unlocked +
              ". Saves, opens and analyses of the models there from other windows or programs do not wait for this "
              "save, and one at the same time could mix the files of the set." +
              (unlocked == std::strerror(EACCES)
                   ? " Give yourself read permission on the folder (the lock is taken on it) to save there safely."
                   : ""),
          MessageIcon::Exclamation);

  if (inputchanged) {
    std::vector<std::string> kept;
    for (const std::string& ext : resultextensions()) {
      const std::filesystem::path file = pio::modelFile(base, ext);
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) continue;
      if (pio::removeIfExists(file))
        report.resultsremoved = true;
      else
        kept.push_back(file.string());
    }
    if (report.resultsremoved || !kept.empty()) clearresults(d);
    if (!kept.empty()) {
      std::string text = "The model was saved, but these results of an earlier analysis could not be removed and "
                         "no longer describe it:";
      for (const std::string& k : kept) text += "\n" + k;
      m.say(text, MessageIcon::Exclamation);
    }
  }
  return report;
}

std::string replacedfiles(const std::filesystem::path& base) {
  // Anything under a name of the set: a file, a link, also one that leads
  // nowhere, through which the save would write.
  auto there = [](const std::vector<std::string>& exts, const std::filesystem::path& b) {
    std::string list;
    for (const std::string& ext : exts) {
      const std::filesystem::path file = pio::modelFile(b, ext);
      std::error_code ec;
      if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) continue;
      list += (list.empty() ? "" : ", ") + file.filename().string();
    }
    return list;
  };
  const std::string files = there(setextensions(), base);
  if (files.empty()) return {};
  std::string text = "The save replaces these files of the model " + base.filename().string() + " in " + folderof(base) +
                     ": " + files + ".";
  if (const std::string results = there(resultextensions(), base); !results.empty())
    text += " The results of its analysis beside them (" + results +
            ") are removed where the save changes the files they were computed from.";
  return text;
}

FileStatus insertmodel(Document& d, const std::filesystem::path& base) {
  Model& m = d.model;
  WorkTables& w = d.work;
  zerotemporary(w);
  ReadNotices notices;
  auto fail = [&](FileStatus s, const char* ext) {
    zerotemporary(w);
    if (!s.reported) {
      const std::string file = pio::modelFile(base, ext).string();
      if (s.code == Code::Capacity)
        m.say(largemessage(s.message), MessageIcon::Exclamation);
      else if (s.code == Code::Missing)
        m.say("Model file " + file + " not found.", MessageIcon::Exclamation);
      else if (s.code == Code::Unreadable)
        m.say(unreadablefile(file, s.message) + " Nothing was inserted.", MessageIcon::Exclamation);
      else
        m.say("Error while reading " + file + ": " + s.message + ". Nothing was inserted.",
              MessageIcon::Exclamation);
      s.reported = true;
    }
    return s;
  };
  if (const std::string large = oversizedfile(base, std::vector<std::string>{".tek", ".mlt"}, m.sized); !large.empty()) {
    zerotemporary(w);
    m.say(large + " Nothing was inserted.", MessageIcon::Exclamation);
    return FileStatus{Code::Unreadable, large, true};
  }
  if (FileStatus s = readtektmp(m, w.tmpnodes, w.tmpelements, base); !s) return fail(s, ".tek");

  // Groups of the second model go behind the model's own; readtektmp has
  // numbered its elements' groups that way already.
  const int first = m.groupcount();
  const std::filesystem::path mlt = pio::modelFile(base, ".mlt");
  std::string why;
  switch (pio::probeFile(mlt, &why)) {
    case pio::Presence::Absent:
      // No group file: the elements take the model's groups of the numbers
      // they had.
      for (int e = 1; e <= w.tmpelements(0, 0); ++e) w.tmpelements(e, 5) -= first;
      sayread(m, notices);
      return {};
    case pio::Presence::Unreadable: return fail(FileStatus::fail(Code::Unreadable, why), ".mlt");
    case pio::Presence::File: break;
  }
  // The size check of the group reader would refuse the whole model, so
  // the room is checked here first, on a count the file holds (a file of
  // either layout); the group reader reports any other below.
  {
    GroupRules rules;
    rules.parts = GroupParts::Count;
    GroupFile g;
    try {
      readmlt(mlt, rules, g);
      const long long total = static_cast<long long>(first) + g.ngroups;
      if (total > m.groupprop.ubound0()) {
        zerotemporary(w);
        m.say(groupsmessage(total), MessageIcon::Exclamation);
        return FileStatus{Code::Capacity, mlt.string() + ": group count exceeds the declaration", true};
      }
    } catch (const pio::FieldError&) {
    }
  }
  // Whatever the group reader does to the counts on a failure is undone.
  const float nodecount = m.nodes(0, 0, 0);
  const int slots = m.elements(0, 0);
  const float entities = m.graphics(0, 0, 0);
  const int ncons = m.ncons, nloads = m.nloads, changed = m.modelchanged;
  const std::string name = m.modelbase;
  FileStatus s = readmlttmp(m, base);
  const bool refused = m.sizeerror;
  if (!s || refused) {
    m.nodes(0, 0, 0) = nodecount;
    m.elements(0, 0) = slots;
    m.graphics(0, 0, 0) = entities;
    m.groupprop(0, 0) = first;
    m.ncons = ncons;
    m.nloads = nloads;
    m.modelchanged = changed;
    m.modelbase = name;
    m.sizeerror = false;
    if (s.ok()) s = FileStatus{Code::Capacity, mlt.string() + ": the model does not fit", true};
    return fail(s, ".mlt");
  }
  sayread(m, notices);
  return s;
}

}  // namespace model
