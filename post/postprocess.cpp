/*
 * Reads result files (displacements, mode shapes, nodal forces and stresses) into the document,
 * decides which result displays the files on disk still allow, and drives the drawing of contours,
 * element stresses and legends through the `ui` hooks. Each read is keyed by `readkey`, which
 * joins the file's path and identity, the request, the void time, the stamp state and the analysed
 * tables' hash. A key that failed is remembered in `failrvp_`, `faileig_`, `failkrt_` or
 * `failstress_` so the same failure is not reported twice, and `invalidate` forgets those keys.
 * Disk lookups are cached in `DiskLook` until the watched folder's generation or the model base
 * changes. `followfiles` drops displays whose files no longer allow them, restores displays that
 * an edit took away once an undo brings the model back, and keeps a single status note current.
 */
#include "post/postprocess.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "model/analysedtables.h"
#include "model/modelfiles.h"
#include "model/resultfiles.h"
#include "model/resultstamp.h"
#include "model/startup.h"
#include "platform/io/digest.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace post {

using model::Mark;

namespace fs = std::filesystem;

namespace {

// Advice added after a Capacity failure, which the readers below also use to mean that there is no
// combination to show.
const char* kIncrease = "Increase model size at [File, model size ...]";

// The value of a manual range field (a number, or a numeric text).
double rangevalue(double v) { return std::isfinite(v) ? v : 0.0; }

template <typename T>
void addvalues(pio::ContentHash& h, const T* first, std::size_t count) {
  // The raw bytes of `count` values are hashed, so equal bit patterns hash equal; +0 and -0 hash
  // differently.
  h.add(std::string_view(reinterpret_cast<const char*>(first), count * sizeof(T)));
}

// A hash of the extents of a table and of the leading rows 0..rows - 1
// (within the table) of each of its planes first..last: what a reader left
// in the part of it that is in use, told from what was written there since.
// It costs the rows the model uses, not the table the model size allows.
template <typename T>
std::uint64_t rowshash(const model::Array3<T>& t, int first, int last, long long rowsinuse) {
  pio::ContentHash h;
  const int extents[3] = {t.n0, t.n1, t.n2};
  addvalues(h, extents, 3);
  // `rowsinuse` is clamped to 0..n1 so the reads stay inside each plane; the row count is hashed
  // too, so using more rows changes the value even when the data agree.
  const int rows = static_cast<int>(std::clamp<long long>(rowsinuse, 0, t.n1));
  addvalues(h, &rows, 1);
  if (t.data.empty()) return h.value();
  // Planes outside 0..n0-1 are skipped. Each plane holds n1*n2 values and only its first rows*n2
  // are hashed. Example: with n1 10, n2 3 and 4 rows, plane i starts at i*30 and 12 values are
  // hashed.
  for (int i = std::max(first, 0); i <= std::min(last, t.n0 - 1); ++i)
    addvalues(h, t.data.data() + static_cast<std::size_t>(i) * t.n1 * t.n2, static_cast<std::size_t>(rows) * t.n2);
  return h.value();
}

// The nodal forces in use: the combination (block 0) of the node records
// and the totals row after them, with their count.
std::uint64_t forceshash(const model::Results& r) {
  pio::ContentHash h;
  addvalues(h, &r.forcenodes, 1);
  // forcenodes + 2 rows, counted from row 0, cover the node records and the totals row after them.
  const std::uint64_t rows = rowshash(r.nodalforces, 0, 0, r.forcenodes + 2LL);
  addvalues(h, &rows, 1);
  return h.value();
}

}  // namespace

void widenrange(Range& r) {
  // Only a degenerate range is widened, by half its magnitude each way: 4..4 becomes 2..6 and
  // -4..-4 becomes -6..-2; 0..0 stays 0 both ways, so it is set to -1..1.
  if (r.max == r.min) {
    const double d = r.max;
    r.max = d + std::fabs(d) / 2;
    r.min = d - std::fabs(d) / 2;
    if (r.max == 0) {
      r.max = 1;
      r.min = -1;
    }
  }
}

bool inpostset(const model::Document& p, int e) {
  // postset 0 means every element is in the post set; otherwise e must index `postelems` and be
  // non-zero there.
  if (p.results.postset == 0) return true;
  const auto& pe = p.results.postelems;
  return e >= 0 && e < static_cast<int>(pe.size()) && pe[e] != 0;
}

Range displacementrange(const model::Document& p, int comp) {
  const model::Model& m = p.model;
  Range r;
  // Bounded by both the slot count and the table's bound, so no element index passes the element
  // table.
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  const int maxnode = m.nodes.ubound1();
  for (int e = 1; e <= slots; ++e) {
    const int type = m.elements(e, 0);
    if (type == 0 || !inpostset(p, e)) continue;
    const int nn = std::min(m.typenodes(type), m.elements.ubound1());
    for (int j = 1; j <= nn; ++j) {
      const int n = m.elements(e, j);
      // Node numbers outside 1..ubound1 are skipped rather than read.
      if (n < 1 || n > maxnode) continue;
      double v;
      // Component 0 is the length of the displacement vector in plane 1, and 1..3 take X, Y or Z;
      // any other component adds nothing. Example: displacement (3, 4, 0) gives 5 for comp 0 and 4
      // for comp 2.
      if (comp == 0) {
        const double x = m.nodes(1, n, 0), y = m.nodes(1, n, 1), z = m.nodes(1, n, 2);
        v = std::sqrt(x * x + y * y + z * z);
      } else if (comp >= 1 && comp <= 3) {
        v = m.nodes(1, n, comp - 1);
      } else {
        continue;
      }
      if (v > r.max) r.max = v;
      if (v < r.min) r.min = v;
    }
  }
  return r;
}

Range stressrange(const model::Document& p, bool linelements) {
  const model::Model& m = p.model;
  Range r;
  const int comp = p.results.shown.stresscomp;
  const auto& t = p.results.elemresults;
  // Needs component rows up to 13 and at least four node columns; otherwise the range is returned
  // as constructed.
  if (comp < 1 || comp > 13 || t.ubound0() < 13 || t.ubound2() < 4) return r;
  const int slots = std::min({m.slotcount(), m.elements.ubound0(), t.ubound1()});
  for (int e = 1; e <= slots; ++e) {
    const int type = m.elements(e, 0);
    if (type == 0 || !inpostset(p, e)) continue;
    const int nn = m.typenodes(type);
    // Line elements are those with exactly two nodes; the flag selects either only those or only
    // the others.
    if ((nn == 2) != linelements) continue;
    // Only the element's own nodes: the slots behind them hold no values.
    for (int j = 1; j <= std::min(nn, 4); ++j) {
      // Values are narrowed to float before comparing and are stored as such, so the range holds
      // float-rounded values.
      const float v = static_cast<float>(t(comp, e, j));
      if (static_cast<float>(r.max) < v) r.max = v;
      if (static_cast<float>(r.min) > v) r.min = v;
    }
  }
  return r;
}

const char* const kOtherModelNote = "Results not shown: the model files changed since the analysis.";
const char* const kReplacedNote =
    "Results not shown: they are not the files the analysis of the model wrote (another program cut short, changed "
    "or replaced them since).";
const char* const kUnendedNote =
    "Results not shown: the analysis that wrote them did not end (no stamp ties them to the model files).";
const char* const kEditedNote =
    "Results not shown: they belong to the model as it was analysed, which an edit or an undo has changed since.";

std::string missingnote(const std::string& what, const std::string& file) {
  // Only the file name, without its folder, goes into the note.
  return what + " not shown: " + fs::path(file).filename().string() + " was not found.";
}

Displays displaysondisk(const model::Document& d) {
  Displays out;
  const std::string& base = d.model.modelbase;
  // An untitled model has no result files, so every display stays false.
  if (model::untitled(base)) return out;
  auto ondisk = [&](std::string_view ext) {
    // An OtherModel or Edited code from any file is recorded in `out` even when another file is
    // Ok, so a later note can name the cause.
    const ReadCode code = resultstate(d, pio::modelFile(base, ext));
    if (code == ReadCode::OtherModel) out.othermodel = true;
    if (code == ReadCode::Edited) out.edited = true;
    return code == ReadCode::Ok;
  };
  namespace r = model::result;
  out.deformed = ondisk(r::kDisplacements);
  out.modeshape = ondisk(r::kModes);
  out.elemstress = ondisk(r::kLineEndStress);
  const model::ShownResult& o = d.results.shown;
  // The contour follows the displacement file when displacements are shown; otherwise it follows
  // the stress file for the chosen averaging and axes.
  out.contour = o.data == model::ShownResult::Displacements ? out.deformed : ondisk(stressext(0, o.averaged, o.global));
  return out;
}

std::string modetext(int mode, int modes, double period) {
  std::string text = "Mode " + std::to_string(mode) + " of " + std::to_string(modes);
  // A non-finite or negative period leaves out the frequency, and zero marks a rigid-body mode.
  // Example: mode 2 of 5 with period 0.25 gives "Mode 2 of 5: 4 Hz".
  if (!std::isfinite(period) || period < 0) return text;
  if (period == 0) return text + ": 0 Hz (rigid body)";
  char hz[32];
  std::snprintf(hz, sizeof hz, "%.4g", 1 / period);
  return text + ": " + hz + " Hz";
}

double modelsize(const model::Model& m) {
  // Returns the largest extent over X, Y and Z of nodes 1..nodelimit in plane 0, or 0 when there
  // are no nodes. Example: nodes spread over 0..10 in X and 0..3 in Y give 10.
  const int n = model::nodelimit(m);
  if (n < 1) return 0;
  double lo[3], hi[3];
  for (int c = 0; c < 3; ++c) lo[c] = hi[c] = m.nodes(0, 1, c);
  for (int i = 2; i <= n; ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], static_cast<double>(m.nodes(0, i, c)));
      hi[c] = std::max(hi[c], static_cast<double>(m.nodes(0, i, c)));
    }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

int modenumber(const std::string& text) {
  double v = 0;
  if (!pio::parseNumber(text, v)) return 0;
  // Accepts only whole numbers from 1 up to the int maximum; "2.5", "0" or an unparsable text give
  // 0, which callers take as no mode.
  if (v != std::floor(v) || v < 1 || v > 2147483647.0) return 0;
  return static_cast<int>(v);
}

PostProcess::PostProcess(model::Document& p, model::MenuMarks& mk) : doc(p), marks(mk) {}

std::string PostProcess::modelbase() const { return doc.model.modelbase; }

void PostProcess::invalidate() {
  // Forgetting the failed keys makes the next read report again, and clearing `plane_.key` sends
  // the next plane read to the file.
  doc.results.resultsloaded = false;
  failrvp_.clear();
  faileig_.clear();
  failkrt_.clear();
  failstress_.clear();
  plane_.key.clear();
}

// Plane 1 of the node table in use: the displacements of the model's
// nodes (the drawing reads no node beyond them).
std::uint64_t PostProcess::planehash() const {
  const model::Model& m = doc.model;
  // nodelimit + 1 rows from row 0 cover rows 0..nodelimit of plane 1.
  return rowshash(m.nodes, 1, 1, model::nodelimit(m) + 1LL);
}

bool PostProcess::planeheld(const std::string& key) {
  // A held plane counts only when the key matches and plane 1 still hashes as it did after the
  // read, so a table overwritten since then is read again.
  if (plane_.key.empty() || key != plane_.key || planehash() != plane_.hash) return false;
  // The table holds this read already.
  doc.results.maxdisp = plane_.maxdisp;
  doc.results.drawnlength = plane_.drawnlength;
  return true;
}

void PostProcess::planeread(const std::string& key, double maxdisp, bool modeshape) {
  doc.results.maxdisp = maxdisp;
  // A mode shape is drawn at a length of `kModeShapePart` times the model size; displacements use
  // 0.
  doc.results.drawnlength = modeshape ? kModeShapePart * modelsize(doc.model) : 0;
  plane_.key = key;
  plane_.hash = planehash();
  plane_.maxdisp = maxdisp;
  plane_.drawnlength = doc.results.drawnlength;
}

void PostProcess::noplane() {
  doc.results.maxdisp = 0;
  doc.results.drawnlength = 0;
}

int PostProcess::shownrow() {
  model::Model& m = doc.model;
  int& c = doc.current.curcomb;
  // An invalid current combination falls back to 1 when 1 is valid; otherwise 0 is returned,
  // meaning there is no combination to show.
  if (!validcomb(m, c) && validcomb(m, 1)) c = 1;
  return validcomb(m, c) ? c : 0;
}

PostProcess::DiskLook& PostProcess::disklook() const {
  const std::string base = modelbase();
  const std::uint64_t now = watch_.generation(fs::path(base).parent_path());
  // The cache is dropped when the watched folder moves to a new generation or another model is
  // open, so between file-system changes the lookups are answered from memory.
  if (now != look_.generation || base != look_.base) {
    look_ = DiskLook{};
    look_.generation = now;
    look_.base = base;
  }
  return look_;
}

bool PostProcess::ondisk(const std::string& file) const {
  DiskLook& look = disklook();
  // A linear search: each path is checked on disk at most once per look.
  for (const auto& [path, there] : look.exists)
    if (path == file) return there;
  std::error_code ec;
  look.exists.emplace_back(file, fs::exists(file, ec));
  return look.exists.back().second;
}

std::string PostProcess::readkey(const std::string& ext, const std::string& request) const {
  DiskLook& look = disklook();
  auto seen = std::find_if(look.files.begin(), look.files.end(), [&](const DiskLook::File& f) { return f.ext == ext; });
  if (seen == look.files.end()) {
    // A file with no identity is keyed as missing. Once the folder changes, the look is dropped
    // and the identity is fetched again.
    DiskLook::File f{ext, pio::modelFile(modelbase(), ext).string(), "|missing"};
    if (const std::optional<pio::FileIdentity> id = pio::fileIdentity(f.path))
      f.identity = "|" + std::to_string(id->mtime) + "|" + std::to_string(id->size) + "|" + std::to_string(id->inode);
    seen = look.files.insert(look.files.end(), std::move(f));
  }
  std::string key = seen->path + "|" + request + seen->identity;
  // Voiding results moves this time, so a key made before the void no longer matches.
  key += "|" + std::to_string(doc.results.resultsvoidbefore.time_since_epoch().count());
  // Model files changed on disk make the same result file another model's,
  // and so does an edit of the model in memory (undone, it is the same).
  key += "|" + std::to_string(static_cast<int>(stampnow()));
  // The analysed-tables hash and `tablesbase` tie the key to the model in memory; `holdtables` can
  // pin the hash.
  key += "|" + std::to_string(tableshash()) + "|" + doc.model.tablesbase;
  return key;
}

model::StampState PostProcess::stampnow() const {
  DiskLook& look = disklook();
  // The stamp state is worked out once per look.
  if (!look.stamped) {
    look.stamp = stampondisk();
    look.stamped = true;
  }
  return look.stamp;
}

model::StampState PostProcess::stampondisk() const {
  const std::string base = modelbase();
  // A file written less than this before the digests could change again
  // within the same tick of the file system's clock.
  constexpr auto kSettled = std::chrono::seconds(2);
  const auto now = fs::file_time_type::clock::now();
  bool settled = true;
  std::string files = base;
  auto add = [&](const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) {
      files += "|-";
      return;
    }
    const auto size = fs::file_size(file, ec);
    files += "|" + file.string() + ":" + std::to_string(t.time_since_epoch().count()) + ":" + std::to_string(ec ? 0 : size);
    // A file younger than `kSettled`, or one whose size cannot be read, marks the list as
    // unsettled.
    if (ec || !(now - t >= kSettled)) settled = false;
  };
  for (const std::string& ext : model::solverinputs()) add(pio::modelFile(base, ext));
  add(pio::modelFile(base, std::string(model::kStampExt)));
  // The stamp is reused only when the list was settled when stored and the names, times and sizes
  // match now.
  if (settled && files == stampfiles_) return stamp_;
  stamp_ = model::stampstate(base);
  // An unsettled list is stored as empty, so the next call cannot reuse this stamp.
  stampfiles_ = settled ? files : std::string();
  return stamp_;
}

void PostProcess::readfailed(const ReadStatus& s, const char* what, bool missingsaid) {
  // Every outcome marks the display as not drawable, including the silent codes below.
  displayok = false;
  switch (s.code) {
    case ReadCode::Ok:
    case ReadCode::NoMode:
    case ReadCode::Stale:  // voided by an edit or a failed run: nothing to show
      return;
    case ReadCode::Missing:
      // A missing file is noted only when the caller asks; `readkrt` passes false.
      if (missingsaid) unshownnote(s.code, what, s.file.string());
      return;
    case ReadCode::OtherModel:
    case ReadCode::Edited:
      unshownnote(s.code, what, s.file.string());
      return;
    default: break;
  }
  // Codes not listed above are reported as read errors, with the detail from `readproblem` on a
  // second line when there is one; Capacity adds the model-size advice.
  const std::string problem = readproblem(s);
  say(std::string("Error occurred while trying to read ") + what + "." + (problem.empty() ? "" : "\n" + problem));
  if (s.code == ReadCode::Capacity) say(kIncrease, false);
}

void PostProcess::takeaway(Mark item) {
  // A mode shape has its own control to hide; any other display takes the legend away instead.
  setchecked(item, false);
  if (item == Mark::ModeShape) {
    if (ui.showmodeshape) ui.showmodeshape(false);
    return;
  }
  if (ui.clearlegend) ui.clearlegend();
  if (ui.showlegend) ui.showlegend(false);
}

void PostProcess::dropdisplay(Mark item) {
  takeaway(item);
  // Only taking away the contour asks for a later redraw.
  if (item == Mark::Contour && ui.redrawlater) ui.redrawlater();
}

void PostProcess::note(const std::string& text, const std::string& missingfile) {
  // The same text for the same model is not posted again.
  if (text == note_.text && note_.base == modelbase()) return;
  note_ = {text, modelbase(), missingfile};
  if (ui.status) ui.status(text);
}

std::string PostProcess::othermodelnote(const std::string& file) const {
  DiskLook& look = disklook();
  // The stamp file is read once per look; any fault it gives becomes the note.
  if (!look.stampread) {
    look.stampread = true;
    look.stampfault.clear();
    model::readstamp(modelbase(), &look.stampfault);
  }
  if (look.stampfault.empty()) {
    const model::StampState now = stampnow();
    // A stamp of the model files on disk that does not vouch for the file:
    // what it says of it (cut short, changed, not to be read).
    if (now == model::StampState::Matches) {
      if (const std::string words = unvouchedwords(modelbase(), file); !words.empty())
        return "Results not shown: " + fs::path(file).filename().string() + " " + words + ".";
      return kReplacedNote;
    }
    // No stamp means the analysis did not end; a stamp that does not match means the model files
    // changed.
    return now == model::StampState::Missing ? kUnendedNote : kOtherModelNote;
  }
  std::string text = look.stampfault;
  // `stampfault` is not empty here, so `text[0]` exists; it is lower-cased to read on after
  // "Results not shown: ".
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return "Results not shown: " + text;
}

void PostProcess::unshownnote(ReadCode code, const char* what, const std::string& file) {
  if (code == ReadCode::Missing) note(missingnote(what, file), file);
  // Unreadable files get the same note as another model's files.
  if (code == ReadCode::OtherModel || code == ReadCode::Unreadable) note(othermodelnote(file), {});
  if (code == ReadCode::Edited) note(kEditedNote, {});
}

void PostProcess::checknote(const Displays& now) {
  if (note_.text.empty()) return;
  bool holds = note_.base == modelbase();
  // A note without a file holds while nothing can be shown and its cause remains: Edited for the
  // edit note, another model for the others.
  if (holds && note_.file.empty())
    holds = !now.any() && (note_.text == kEditedNote ? now.edited : now.othermodel);
  // A missing-file note holds until that file appears.
  if (holds && !note_.file.empty()) holds = !ondisk(note_.file);
  if (holds) return;
  note_ = {};
  if (ui.clearstatus) ui.clearstatus();
}

std::array<PostProcess::Shown, 4> PostProcess::shownfiles(const Displays& now) const {
  namespace r = model::result;
  const model::ShownResult& o = doc.results.shown;
  const bool modes = checked(Mark::ModeShape);
  // A mode shape on show is contoured by its own values.
  const bool contourdisp = o.data == model::ShownResult::Displacements;
  // One entry per result display, each with the file that allows it and the word used in notes.
  return {{
      {Mark::Deformed, now.deformed, std::string(r::kDisplacements), "Displacements"},
      {Mark::ModeShape, now.modeshape, std::string(r::kModes), "Mode shapes"},
      {Mark::ElemStress, now.elemstress, std::string(r::kLineEndStress), "Stresses"},
      {Mark::Contour, contourdisp ? (modes ? now.modeshape : now.deformed) : now.contour,
       contourdisp ? std::string(modes ? r::kModes : r::kDisplacements) : stressext(0, o.averaged, o.global),
       contourdisp ? (modes ? "Mode shapes" : "Displacements") : "Stresses"},
  }};
}

bool PostProcess::dropunshown(const Displays& now) {
  bool dropped = false;
  for (const Shown& d : shownfiles(now)) {
    // Only checked displays whose file no longer allows them are taken away.
    if (!checked(d.item) || d.ondisk) continue;
    takeaway(d.item);
    dropped = true;
    // An untitled model has no result files to speak of.
    if (model::untitled(modelbase())) continue;
    const fs::path file = pio::modelFile(modelbase(), d.ext);
    const ReadCode code = resultstate(doc, file);
    // A display taken away by an edit is remembered, so `bringback` can restore it after an undo.
    if (code == ReadCode::Edited) keepaway(d.item);
    unshownnote(code, d.what, file.string());
  }
  // Any drop forgets the cached reads.
  if (dropped) invalidate();
  return dropped;
}

void PostProcess::keepaway(Mark item) {
  const model::Model& m = doc.model;
  EditedAway& k = editedaway_;
  // Another model or other tables start a fresh list; while they stay the same, items accumulate
  // and duplicates are ignored.
  if (k.base != modelbase() || k.tablesbase != m.tablesbase || k.tableshash != m.tableshash) {
    k = EditedAway{};
    k.base = modelbase();
    k.tablesbase = m.tablesbase;
    k.tableshash = m.tableshash;
  }
  if (std::find(k.items.begin(), k.items.end(), item) == k.items.end()) k.items.push_back(item);
}

bool PostProcess::bringback(const Displays& now) {
  EditedAway& k = editedaway_;
  if (k.items.empty()) return false;
  const model::Model& m = doc.model;
  // Another model, or the tables written to (or read from) the files since:
  // the model before the edit is not coming back.
  if (k.base != modelbase() || k.tablesbase != m.tablesbase || k.tableshash != m.tableshash) {
    k = EditedAway{};
    return false;
  }
  if (now.edited || !now.any()) return false;  // still the edited model
  // The model is the one of its results again (an undo): what the edit
  // took away is shown again, as it was, when its file still shows it.
  const std::vector<Mark> items = std::move(k.items);
  k = EditedAway{};
  // All items are checked first; those whose file does not allow them are unchecked again in the
  // loop.
  for (Mark item : items) setchecked(item, true);
  bool back = false;
  for (const Shown& d : shownfiles(now)) {
    if (std::find(items.begin(), items.end(), d.item) == items.end()) continue;
    if (!d.ondisk) {
      setchecked(d.item, false);
      continue;
    }
    back = true;
    if (d.item == Mark::ModeShape && ui.showmodeshape) ui.showmodeshape(true);
    if ((d.item == Mark::Contour || d.item == Mark::ElemStress) && ui.showlegend) ui.showlegend(true);
  }
  if (!back) return false;
  invalidate();
  // The planes are read again, because `invalidate` just forgot them.
  if (checked(Mark::Deformed)) readrvp();
  if (checked(Mark::ModeShape)) readeig();
  return true;
}

void PostProcess::holdtables(bool on) {
  // Holds nest: the hash is taken at the first hold and kept until the last release, so reads in
  // between key against the same tables.
  if (on && tablesheld_++ == 0) heldhash_ = model::analysedhash(doc.model);
  // Releases beyond the number of holds are ignored.
  if (!on && tablesheld_ > 0) --tablesheld_;
}

std::uint64_t PostProcess::tableshash() const {
  return tablesheld_ > 0 ? heldhash_ : model::analysedhash(doc.model);
}

Displays PostProcess::followfiles() {
  // What the files allow depends on them, on the results voided since the
  // analysis, on the stress file the options choose and on the model in
  // memory (an edit makes the results another model's).
  const model::ShownResult& o = doc.results.shown;
  const std::string request = std::to_string(doc.results.resultsvoidbefore.time_since_epoch().count()) + "|" +
                              std::to_string(o.data) + "|" + std::to_string(o.averaged) + "|" +
                              std::to_string(o.global) + "|" + std::to_string(tableshash()) +
                              "|" + doc.model.tablesbase;
  DiskLook& look = disklook();
  // A new look starts with an empty key, so a change in the folder recomputes the displays as
  // well.
  if (look.displayskey != request) {
    look.displays = displaysondisk(doc);
    look.displayskey = request;
  }
  const Displays now = look.displays;
  // `checknote` runs first, so notes posted by the steps below survive this pass.
  checknote(now);
  const bool dropped = dropunshown(now);
  const bool back = bringback(now);
  if ((dropped || back) && ui.redrawlater) ui.redrawlater();
  // When nothing can be shown, a note names the cause even if no display was checked.
  if (!now.any() && now.othermodel) note(othermodelnote(), {});
  if (!now.any() && now.edited) note(kEditedNote, {});
  return now;
}

void PostProcess::dropresults() {
  // Clears the edit memory so that nothing is brought back after the results are dropped.
  editedaway_ = EditedAway{};
  for (Mark item : {Mark::Deformed, Mark::Contour, Mark::ModeShape, Mark::ElemStress}) setchecked(item, false);
  if (ui.showmodeshape) ui.showmodeshape(false);
  if (ui.clearlegend) ui.clearlegend();
  if (ui.showlegend) ui.showlegend(false);
  invalidate();
}

namespace {
std::string factorkey(const std::vector<float>& row) {
  std::string k;
  // `std::to_string` writes six decimals, so factors that differ only beyond that share a key.
  for (float f : row) k += std::to_string(f) + ",";
  return k;
}
}  // namespace

bool PostProcess::readrvp() {
  model::Model& m = doc.model;
  // The plane is cleared first, so a failed read leaves maxdisp and drawnlength at 0.
  noplane();
  const int c = shownrow();
  const std::vector<float> row = combrow(m, c);
  const std::string key = readkey(".RVP", "c" + std::to_string(c) + ":" + factorkey(row));
  // Combination 0 is never taken as held; it always reaches the failure path below.
  if (c != 0 && planeheld(key)) return true;
  plane_.key.clear();
  // A key that failed before is neither read nor reported again, but the display is still
  // unchecked.
  if (key != failrvp_) {
    ReadStatus s;
    ResultInfo info;
    if (c == 0) {
      // Capacity stands for having no combination, and it brings the model-size advice.
      s.code = ReadCode::Capacity;  // no combination to show
    } else {
      s = post::readrvp(doc, modelbase(), row, &info);
      if (s.ok()) {
        planeread(key, info.maxdisp, false);
        return true;
      }
    }
    readfailed(s, "Displacements", true);
    failrvp_ = key;
  }
  displayok = false;
  setchecked(Mark::Deformed, false);
  return false;
}

bool PostProcess::readeig(ReadCode* code) {
  if (code) *code = ReadCode::Missing;
  const std::string key = readkey(".EIG", "m" + std::to_string(curmode));
  // A mode that failed under this key is not read again, and the mode display is taken away.
  if (key == faileig_) {
    noplane();
    dropdisplay(Mark::ModeShape);
    return false;
  }
  if (planeheld(key)) {
    if (code) *code = ReadCode::Ok;
    return true;
  }
  ResultInfo info;
  const ReadStatus s = post::readeig(doc, modelbase(), curmode, &info);
  if (code) *code = s.code;
  if (!s.warning.empty()) {
    // The warning key leaves out the mode, so the warning is said once per state of the file, not
    // once per mode.
    const std::string wk = readkey(".EIG", "");
    if (wk != warnkey_) say(s.warning, false);
    warnkey_ = wk;
  }
  if (s.ok()) {
    planeread(key, info.maxdisp, true);
    // curmode is 1-based. When no period exists for it, -1 is passed and `modetext` leaves out the
    // frequency; curmode 0 wraps k to a huge value, which also fails the check.
    const std::size_t k = static_cast<std::size_t>(curmode - 1);
    modeshown_ = modetext(curmode, info.blocks, k < info.periods.size() ? info.periods[k] : -1);
    if (ui.showmode) ui.showmode(modeshown_);
    return true;
  }
  // NoMode is left to the caller: nothing is reported or remembered, and the display stays.
  if (s.code != ReadCode::NoMode) {
    noplane();
    readfailed(s, "Mode shapes", true);
    faileig_ = key;
    dropdisplay(Mark::ModeShape);
  }
  return false;
}

bool PostProcess::readkrt() {
  model::Model& m = doc.model;
  const int c = shownrow();
  const std::vector<float> row = combrow(m, c);
  const std::string key = readkey(".KRT", "c" + std::to_string(c) + ":" + factorkey(row));
  if (key != failkrt_) {
    ReadStatus s;
    if (c == 0) {
      s.code = ReadCode::Capacity;
    } else {
      s = post::readkrt(doc, modelbase(), row);
      if (s.ok()) return true;
    }
    // A failed read of nodal forces also unchecks the deformed display.
    readfailed(s, "Nodal forces", false);
    failkrt_ = key;
  }
  displayok = false;
  setchecked(Mark::Deformed, false);
  return false;
}

void PostProcess::currentforces() {
  model::Model& m = doc.model;
  const int c = shownrow();
  const std::vector<float> row = combrow(m, c);
  const std::string key = readkey(".KRT", "c" + std::to_string(c) + ":" + factorkey(row));
  // The read is skipped when the key matches and the force table still hashes as it did after the
  // last read.
  if (key == forceskey_ && forceshash(doc.results) == forceshash_) return;
  if (c == 0) clearforces(doc.results);
  else post::readkrt(doc, modelbase(), row);  // no forces when it fails
  forceskey_ = key;
  forceshash_ = forceshash(doc.results);
}

bool PostProcess::readstresses() {
  model::Model& m = doc.model;
  // `resultsloaded`, which `invalidate` clears, skips everything below.
  if (doc.results.resultsloaded) return true;
  const model::ShownResult& shown = doc.results.shown;
  const std::string ext = stressext(shown.linestress ? 1 : 0, shown.averaged, shown.global);
  const int c = shownrow();
  const std::vector<float> row = combrow(m, c);
  const std::string key = readkey(ext, "c" + std::to_string(c) + ":" + factorkey(row));
  if (key == failstress_) {
    // A known failure leaves the stress table zeroed, so none of its old values are drawn.
    std::fill(doc.results.elemresults.data.begin(), doc.results.elemresults.data.end(), 0.0);
    displayok = false;
    return false;
  }
  // Switching a display on or off, or the options, forgets the read; the
  // table may hold it all the same.
  if (c != 0 && !stress_.key.empty()) {
    const StressRead now = stresstable(key);
    // The table's shape, slot count and contents must match the recorded read; a table changed
    // since then is read again.
    if (now.key == stress_.key && now.n0 == stress_.n0 && now.n1 == stress_.n1 && now.n2 == stress_.n2 &&
        now.elemslots == stress_.elemslots && now.hash == stress_.hash) {
      doc.results.resultsloaded = true;
      return true;
    }
  }
  stress_ = StressRead{};
  ReadStatus s;
  if (c == 0) {
    s.code = ReadCode::Capacity;
    std::fill(doc.results.elemresults.data.begin(), doc.results.elemresults.data.end(), 0.0);
  } else {
    s = post::readstresses(doc, modelbase(), ext, row);
    if (s.ok()) {
      stress_ = stresstable(key);
      return true;
    }
  }
  readfailed(s, "Stresses", true);
  failstress_ = key;
  return false;
}

PostProcess::StressRead PostProcess::stresstable(const std::string& key) const {
  const auto& t = doc.results.elemresults;
  StressRead r;
  r.key = key;
  r.n0 = t.n0;
  r.n1 = t.n1;
  r.n2 = t.n2;
  r.elemslots = doc.model.slotcount();
  // Every component of the element slots in use (row 0 of a component is
  // no element).
  r.hash = rowshash(t, 0, t.n0 - 1, r.elemslots + 1LL);
  return r;
}

// ---- commands ----

void PostProcess::fillcombos() {
  if (!ui.fillcombos) return;
  const model::Model& m = doc.model;
  std::vector<std::string> names;
  // `combname` holds names from index 1, so its size minus 1 also bounds the count.
  const int n = std::min(m.combcount(), static_cast<int>(m.combname.size()) - 1);
  for (int i = 1; i <= n; ++i) names.push_back(m.combname[i]);
  const int c = doc.current.curcomb;
  // A current combination outside the list is passed as 0.
  ui.fillcombos(names, c >= 1 && c <= n ? c : 0);
}

void PostProcess::showdeformed() {
  editedaway_ = EditedAway{};  // the user chooses what is shown
  setchecked(Mark::DragDrop, false);
  const bool on = !checked(Mark::Deformed);
  setchecked(Mark::Deformed, on);
  if (on) {
    failrvp_.clear();  // a command of the user reports again
    readrvp();
  }
  redraw();
}

void PostProcess::showcontour() { showstresses(Mark::Contour, Mark::ElemStress); }

void PostProcess::showelemstresses() { showstresses(Mark::ElemStress, Mark::Contour); }

void PostProcess::showstresses(Mark display, Mark other) {
  editedaway_ = EditedAway{};  // the user chooses what is shown
  setchecked(Mark::DragDrop, false);
  const bool on = !checked(display);
  setchecked(display, on);
  if (on) {
    setchecked(other, false);
    if (checked(Mark::ModeShape)) {
      setchecked(Mark::ModeShape, false);
      if (ui.showmodeshape) ui.showmodeshape(false);
    }
  }
  if (ui.showlegend) ui.showlegend(on);
  // `invalidate` makes the next draw read the stresses again for the new display.
  invalidate();
  redraw();
}

void PostProcess::showmodeshape() {
  editedaway_ = EditedAway{};  // the user chooses what is shown
  setchecked(Mark::DragDrop, false);
  const bool on = !checked(Mark::ModeShape);
  setchecked(Mark::ModeShape, on);
  if (ui.showmodeshape) {
    ui.showmodeshape(false);
    if (on) ui.showmodeshape(true);
  }
  if (on) {
    // Turning the mode shape on starts at mode 1 and lets failures be reported again.
    curmode = 1;
    faileig_.clear();
    readeig();
  }
  redraw();
}

void PostProcess::showreport() {
  setchecked(Mark::DragDrop, false);
  if (ui.report) ui.report();
}

void PostProcess::editoptions() {
  setchecked(Mark::DragDrop, false);
  if (ui.options) ui.options();
  // Options matter only to the stress displays, and nothing is redrawn in PostPick mode.
  if ((checked(Mark::ElemStress) || checked(Mark::Contour)) && doc.input.mode != model::Mode::PostPick) {
    invalidate();
    redraw();
  }
}

void PostProcess::onCombination(int listindex) {
  // List index 0 is combination 1.
  const int c = listindex + 1;
  if (!validcomb(doc.model, c)) return;  // not a combination of the model
  doc.current.curcomb = c;
  invalidate();
  if (checked(Mark::Deformed)) readrvp();
  redraw();
}

void PostProcess::onModeNumber(const std::string& text) {
  const int mode = modenumber(text);
  if (mode == 0) return;  // no mode number: the shape shown stays
  const int before = curmode;
  curmode = mode;
  faileig_.clear();
  ReadCode code;
  readeig(&code);
  if (code == ReadCode::NoMode) {
    // NoMode restores the previous mode and skips the redraw.
    curmode = before;  // no such mode in the file: the shape shown stays
    return;
  }
  redraw();
}

void PostProcess::editcombinations() {
  if (ui.loadcombinations) ui.loadcombinations();
  // `shownrow` moves curcomb to 1 when it is invalid and 1 is valid.
  shownrow();  // the editor may have left a number that is no combination
  invalidate();
  if (checked(Mark::Deformed)) readrvp();
  model::Model& m = doc.model;
  if (!model::untitled(m.modelbase)) {
    // Untitled models are not written; a failed write that was not already reported is reported
    // here.
    const model::FileStatus st = model::writelco(m, m.modelbase);
    if (!st.ok() && !st.reported)
      say("Error occurred while trying to write load combinations. Please retry.\n\n" + st.message);
  }
  redraw();
}

// ---- displays ----

void PostProcess::showresults() {
  displayok = true;
  const bool deformed = checked(Mark::Deformed);
  fillcombos();
  // A failed read draws nothing: the contour is taken away, with its
  // legend, and the model comes back in view 1.
  if (doc.results.shown.data == model::ShownResult::Stresses) {
    shownodalstress();
    if (!displayok) return dropdisplay(Mark::Contour);
    if (ui.contourstress) ui.contourstress(deformed);
  } else {
    dispvalues(doc.results.shown.dispcomp);
    if (!displayok) return dropdisplay(Mark::Contour);
    if (ui.contourdisp) ui.contourdisp(doc.results.shown.dispcomp, deformed);
  }
  const bool elements = ui.elementsshown ? ui.elementsshown() : true;
  const bool hidden = ui.hiddenline ? ui.hiddenline() : false;
  // Outlines are drawn over the contour only when elements are shown and hidden-line drawing is
  // off; missing hooks count as shown and not hidden.
  if (elements && !hidden && ui.drawoutlines) ui.drawoutlines();
  if (ui.displegend) ui.displegend();
}

void PostProcess::shownodalstress() {
  if (doc.model.modelchanged == 0) return;
  doc.results.shown.linestress = false;
  readstresses();
  stressminmax();
  if (ui.setcaption)
    ui.setcaption(std::string(doc.results.shown.global == 1 ? "Global" : "Local") +
                  (doc.results.shown.averaged == 1 ? " Nodal Stress Average" : " Nodal Element Stress"));
  if (ui.setlinewidth) ui.setlinewidth(1);
}

void PostProcess::dispvalues(int comp) {
  // A mode shape on show is contoured by its own values.
  if (checked(Mark::ModeShape)) {
    // Without a readable mode shape the contour is not drawn; a failed `readrvp` sets `displayok`
    // itself.
    if (!readeig()) displayok = false;
  } else {
    readrvp();
  }
  if (ui.setlinewidth) ui.setlinewidth(2);
  // The contour of a mode shape names the mode and its frequency.
  if (ui.setcaption) ui.setcaption(checked(Mark::ModeShape) && !modeshown_.empty() ? modeshown_ : "Global Displacements");
  // The range is taken from plane 1 at the nodes of the elements in the post set.
  setrange(displacementrange(doc, comp));
}

void PostProcess::stressminmax() {
  Range r;
  // Element stress takes the range of the line elements and the contour that of the others; with
  // neither checked, the range stays as constructed before widening.
  if (checked(Mark::ElemStress)) r = stressrange(doc, true);
  else if (checked(Mark::Contour)) r = stressrange(doc, false);
  widenrange(r);
  setrange(r);
}

void PostProcess::setrange(const Range& r) {
  model::ShownResult& shown = doc.results.shown;
  shown.min = r.min;
  shown.max = r.max;
  // A manual range replaces both ends, and non-finite fields become 0.
  if (!shown.autorange) {
    shown.max = rangevalue(shown.fixmax);
    shown.min = rangevalue(shown.fixmin);
  }
}

void PostProcess::showelemstress() {
  model::Model& m = doc.model;
  if (m.modelchanged == 0) return;
  displayok = true;
  fillcombos();
  if (ui.setlinewidth) ui.setlinewidth(2);
  // Element stresses are read local and unaveraged, using the line-stress extension.
  doc.results.shown.averaged = 0;
  doc.results.shown.global = 0;
  doc.results.shown.linestress = true;
  if (!readstresses()) {
    // Nothing to colour: the display is taken away with its legend.
    dropdisplay(Mark::ElemStress);
    if (ui.setlinewidth) ui.setlinewidth(1);
    return;
  }
  stressminmax();
  if (ui.setcaption)
    ui.setcaption(doc.results.shown.global == 1 ? "Global Element Stress" : "Local Element Stress");
  const auto& t = doc.results.elemresults;
  const int comp = doc.results.shown.stresscomp;
  // Needs the component row and at least two node columns; each two-node element in the post set
  // is drawn with its two end values.
  if (ui.drawelemstress && comp >= 1 && comp <= t.ubound0() && t.ubound2() >= 2) {
    const int slots = std::min({m.slotcount(), m.elements.ubound0(), t.ubound1()});
    for (int e = 1; e <= slots; ++e) {
      if (m.typenodes(m.elements(e, 0)) != 2 || !inpostset(doc, e)) continue;
      ui.drawelemstress(e, static_cast<float>(t(comp, e, 1)), static_cast<float>(t(comp, e, 2)));
    }
  }
  if (ui.displegend) ui.displegend();
  if (ui.setlinewidth) ui.setlinewidth(1);
}

}  // namespace post
