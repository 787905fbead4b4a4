#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "model/analysedtables.h"
#include "model/buoyancy.h"
#include "model/filecommands.h"
#include "model/filecommands_internal.h"
#include "model/fileio_internal.h"
#include "model/modelfiles.h"
#include "model/pack.h"
#include "model/renumber.h"
#include "model/resultstamp.h"
#include "model/sizecheck.h"
#include "platform/io/files.h"

namespace model {

using namespace detail;

namespace {

constexpr const char* kNotSaved = "Error occurred while trying to save model. Model Not saved, please retry.\n\n";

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

// What the files on disk are to the set about to be written, read under
// the folder's lock.
struct OnDisk {
  std::vector<std::size_t> changed;          // the files of the set whose bytes change
  std::vector<std::string> protectednames;  // of those, the write-protected ones
  std::string digest;                        // the digests of the files now
  std::string saved;                         // the digests of the files after the save
  bool inputchanged = false;                 // a file the solver reads changes
  std::string unread;                        // a file that cannot be read, and why (nothing is written)
};

OnDisk comparewithdisk(const Model& m, const std::filesystem::path& base, const std::vector<SetText>& set) {
  OnDisk out;
  for (std::size_t k = 0; k < set.size(); ++k) {
    const SetText& f = set[k];
    const std::filesystem::path path = pio::modelFile(base, f.ext);
    std::string old, why;
    bool absent = false;
    // A file whose content was not read is not replaced: it may be the
    // only copy of what it holds.
    out.unread = oversizedfile(path, f.ext, m.sized);
    if (out.unread.empty() && !pio::readRegularFile(path, old, &why, &absent) && !absent)
      out.unread = unreadablefile(path, why);
    if (!out.unread.empty()) return out;
    out.digest += absent ? digestline(f.ext, nullptr) : digestline(f.ext, &old);
    out.saved += digestline(f.ext, &f.text);
    if (!absent && old == f.text) continue;
    if (pio::isWriteProtected(path)) out.protectednames.push_back(path.string());
    // What the solver reads changed (not the views alone).
    out.inputchanged =
        out.inputchanged || (f.analysed && (absent || analysedpart(f.ext, old) != analysedpart(f.ext, f.text)));
    out.changed.push_back(k);
  }
  return out;
}

// The message of a save whose replacement failed: what, and what became
// of the files.
std::string failedtext(const std::filesystem::path& base, const pio::FileSetOutcome& r) {
  std::string text = std::string(kNotSaved) + "The files of " + base.filename().string() +
                     " could not be written in the folder " + folderof(base) + ": ";
  if (r.journalblocked)
    text += "what stands under the name " + r.file.filename().string() + " is no journal of a save (" + r.reason +
            "), and a save takes that name for its journal while it replaces the files. Move or rename it, then "
            "save again.";
  else
    text += r.reason + " (" + r.file.filename().string() + ")" +
            (r.permissions ? ": the new file could not be given the permissions of the file it replaces" : "") + ".";
  if (r.notrestored.empty()) return text + " The files of the model there are as they were.";
  text += " These files could not be put back as they were:";
  for (const auto& [file, kept] : r.notrestored)
    text += "\n" + file.string() +
            (kept.empty() ? std::string(" (it did not exist before)") : " (its previous version is " + kept.string() + ")");
  if (r.journalkept) text += "\nThe next open of the model puts them back.";
  return text;
}

// Once a file the solver reads changed, the results beside the model no
// longer describe it: they are removed, and those that cannot be are
// named.
void removeresults(Document& d, const std::filesystem::path& base, SaveReport& report) {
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
  if (kept.empty()) return;
  std::string text = "The model was saved, but these results of an earlier analysis could not be removed and "
                     "no longer describe it:";
  for (const std::string& k : kept) text += "\n" + k;
  d.model.say(text, MessageIcon::Exclamation);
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

SaveReport savemodel(Document& d, const std::filesystem::path& base, const std::optional<std::string>& agreed) {
  Model& m = d.model;
  SaveReport report;
  // A set that this program would refuse to open is not written.
  if (const std::string fault = undefinedgroup(m); !fault.empty()) {
    report.code = SaveReport::Code::Failed;
    m.say(kNotSaved + fault + " The files of the model are as they were.", MessageIcon::Exclamation);
    return report;
  }
  const BeforeSave before(d);
  // What ends the save before anything is written puts the tables back.
  auto giveup = [&](SaveReport::Code code, const std::string& text = {}) {
    before.restore(d);
    report.renumbered = false;
    report.code = code;
    if (!text.empty()) m.say(text, MessageIcon::Exclamation);
    return report;
  };

  report.renumbered = preparesave(d);
  std::vector<SetText> set;
  try {
    set = settexts(m);
  } catch (const detail::UnwritableValue& u) {
    // Written, the set could not be opened again: nothing is written.
    return giveup(SaveReport::Code::Failed,
                  kNotSaved + detail::unwritablemessage(base, u) + " The files of the model are as they were.");
  }

  // What is on disk decides what is written (the files whose bytes
  // change) and what is asked: it is read under the folder's lock, which
  // every save there holds while it replaces files, and the files are
  // replaced before the lock is let go, so that the set on disk is always
  // the whole set of one save. A question is asked with the lock let go;
  // the files are then read again, and asked about again only when they
  // changed once more meanwhile.
  const std::string folder = folderof(base);
  std::string agreedother;                   // the files on disk the user agreed to replace
  std::vector<std::string> agreedprotected;  // the write-protected files the user agreed to replace
  OnDisk disk;
  pio::FileSetOutcome r;
  bool asked = false;
  const pio::LockWait wait = askingwait(m, base, "The save", asked);
  std::string unlocked;  // why the folder's lock could not be taken at all
  for (;;) {
    std::optional<pio::FileSetLock> lock(std::in_place, savejournal(base), wait);
    if (lock->state() == pio::FileSetLock::State::Busy) {
      const std::string holder = lock->reason();
      const std::chrono::milliseconds waited = lock->waited();
      lock.reset();
      // A user who answered No has been told what holds the folder.
      if (asked) return giveup(SaveReport::Code::Declined);
      return giveup(SaveReport::Code::Failed, kNotSaved + folderlockedtext(base, holder) + " The save waited " +
                                                  secondstext(waited) + " for it and was given up. The files of the model in " +
                                                  folder + " are as they were.");
    }
    unlocked = lock->state() == pio::FileSetLock::State::Unlockable ? lock->reason() : std::string();
    disk = comparewithdisk(m, base, set);
    if (!disk.unread.empty()) {
      lock.reset();
      return giveup(SaveReport::Code::Failed, kNotSaved + disk.unread +
                                                  " A save does not replace a file it cannot read. The files of the model in " +
                                                  folder + " are as they were.");
    }
    // Files that another program changed since this one read or wrote them
    // are replaced only when the user says so; so are files that changed
    // since the user agreed to replace them (another Save As onto the same
    // name a moment before this one).
    const bool readhere = m.diskbase == sameplace(base) && !m.diskdigest.empty();
    const bool changedhere = readhere && disk.digest != m.diskdigest;
    const bool changedsinceasked = agreed && disk.digest != *agreed;
    if ((changedhere || changedsinceasked) && disk.digest != agreedother) {
      lock.reset();
      std::string question;
      if (changedsinceasked && !(readhere && disk.digest == m.diskdigest)) {
        const std::string there = replacedfiles(base);
        question = "The files of the model " + base.filename().string() + " in " + folder +
                   " were changed by another program since you were asked whether to replace them" +
                   (there.empty() ? std::string(": none of them is there now.") : ". " + there) +
                   " Replace them with this model?";
      } else {
        question = "The files of the model " + base.filename().string() + " in " + folder +
                   " were changed by another program since they were read or saved here. "
                   "Replace them with this model?";
      }
      if (!m.confirm(question)) return giveup(SaveReport::Code::Declined);
      agreedother = disk.digest;
      continue;
    }
    if (!disk.protectednames.empty() && disk.protectednames != agreedprotected) {
      lock.reset();
      std::string list;
      for (const std::string& n : disk.protectednames) list += (list.empty() ? "" : ", ") + n;
      const std::string question =
          (disk.protectednames.size() == 1 ? "The file " + list + " is write-protected. Replace it anyway?"
                                           : "The files " + list + " are write-protected. Replace them anyway?");
      if (!m.confirm(question)) return giveup(SaveReport::Code::Declined);
      agreedprotected = disk.protectednames;
      continue;
    }
    std::vector<pio::FileReplacement> replacements;
    for (const std::size_t k : disk.changed)
      replacements.push_back({pio::modelFile(base, set[k].ext), std::move(set[k].text)});
    // Results that the save leaves theirs keep a stamp that matches the
    // files it writes.
    if (!disk.inputchanged) renewstamp(base);
    r = pio::replaceFileSet(replacements, *lock);
    break;
  }
  if (!r.ok) return giveup(SaveReport::Code::Failed, failedtext(base, r));
  m.diskbase = sameplace(base);
  m.diskdigest = disk.saved;
  tablesasfiles(m, base);
  if (!unlocked.empty())
    m.say("The model was saved in " + folder + " without the lock of the folder, which cannot be taken: " + unlocked +
              ". Saves, opens and analyses of the models there from other windows or programs do not wait for this "
              "save, and one at the same time could mix the files of the set." +
              (unlocked == std::strerror(EACCES)
                   ? " Give yourself read permission on the folder (the lock is taken on it) to save there safely."
                   : ""),
          MessageIcon::Exclamation);
  if (disk.inputchanged) removeresults(d, base, report);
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

}  // namespace model
