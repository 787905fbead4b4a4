#include "solver/core/files.h"
#include "solver/stress/average.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/resultfiles.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"
#include "solver/core/modelinput.h"
#include "solver/core/errors.h"

namespace solver::stress {

namespace {

constexpr int kLabelStart = 100;
constexpr int kLabelModel = 120;
constexpr int kLabelSource = 300;
constexpr int kLabelWrite = 800;

// The averages of each pair of one load case's sums as the records write
// them (",a1,...,a12"), kept from the pair's first record: the records of
// the elements at a node repeat them, and the node's group record writes
// them once more. The text is the writer's own, copied (a text that made
// its writer unsound is not kept: each writer then tells of it itself).
// A twin, the texts of the same load case's sums in the global axes,
// gives its text to a pair whose averages are the same (where every
// element's axes are the global ones).
class AverageTexts {
 public:
  AverageTexts(const PairSums& sums, const AverageTexts* twin)
      : sums_(&sums), twin_(twin), kept_(sums.group.size()) {}
  const PairSums& sums() const { return *sums_; }
  // A record of the averages of the pair `k` (every component 0 for
  // none: k < 0).
  void write(pio::FieldWriter& w, int e, int n, int g, int t, int k) {
    w.integer(e).integer(n).integer(g).integer(t);
    Kept& kept = k < 0 ? zeros_ : kept_[static_cast<std::size_t>(k)];
    if (kept.size == 0 && k >= 0) kept = fromtwin(static_cast<std::size_t>(k));
    if (kept.size > 0) {
      w.append(std::string_view(text_).substr(kept.at, kept.size));
    } else {
      const std::size_t from = w.size();
      if (k < 0) {
        for (int c = 0; c < 12; ++c) w.num(0.0);
      } else {
        const double count = static_cast<double>(sums_->count[static_cast<std::size_t>(k)]);
        const auto& sum = sums_->sum[static_cast<std::size_t>(k)];
        for (int c = 0; c < 12; ++c) w.num(sum[c] / count);
      }
      if (w.sound()) kept = keep(w.since(from));
    }
    w.integer(0).endl();
  }

 private:
  struct Kept {
    std::size_t at = 0, size = 0;  // in text_; size 0: not written yet
  };
  Kept keep(std::string_view written) {
    const Kept k{text_.size(), written.size()};
    text_ += written;
    return k;
  }
  // The twin's text of pair k where its sums are this pair's.
  Kept fromtwin(std::size_t k) {
    if (!twin_ || twin_->sums_->group.size() != sums_->group.size() || k >= twin_->kept_.size()) return {};
    const Kept& there = twin_->kept_[k];
    const PairSums& other = *twin_->sums_;
    if (there.size == 0 || other.group[k] != sums_->group[k] || other.count[k] != sums_->count[k] ||
        other.sum[k] != sums_->sum[k])
      return {};
    return keep(std::string_view(twin_->text_).substr(there.at, there.size));
  }
  const PairSums* sums_;
  const AverageTexts* twin_;
  std::vector<Kept> kept_;  // per pair
  Kept zeros_;
  std::string text_;
};

// The pair (group, node) of `sums`, or -1.
int pairof(const PairSums& sums, int group, int node) {
  if (node < 1 || static_cast<std::size_t>(node) >= sums.head.size()) return -1;
  for (int k = sums.head[static_cast<std::size_t>(node)]; k >= 0; k = sums.next[static_cast<std::size_t>(k)])
    if (sums.group[static_cast<std::size_t>(k)] == group) return k;
  return -1;
}

// The nodes of the records of one element so far: an element whose two
// corners are one node writes a record at each, but its stresses at that
// node count once in the node's average. An element's records follow each
// other.
class RecordNodes {
 public:
  // Whether the record of element `e` at node `n` repeats a node of the
  // element's earlier records.
  bool repeats(double e, int n) {
    if (e != element_) {
      element_ = e;
      count_ = 0;
    }
    for (int k = 0; k < count_; ++k)
      if (node_[static_cast<std::size_t>(k)] == n) return true;
    if (count_ < 4) node_[static_cast<std::size_t>(count_++)] = n;
    return false;
  }

 private:
  double element_ = -1;
  std::array<int, 4> node_{};
  int count_ = 0;
};

}  // namespace

void killresults(const ModelFiles& files) {
  // Every spelling of each extension.
  for (std::string_view ext : model::resultfilesof(model::ResultStage::Stress)) files.remove(ext);
}

namespace {

// Writes the averages of one load case's sums to both files.
void writecase(const ModelElements& model, int ngroups, pio::FieldWriter& en, pio::FieldWriter& gn,
               AverageTexts& averages) {
  const PairSums& sums = averages.sums();
  const int lasttype = model.nelements > 0 ? model.type[model.nelements] : 0;
  for (int e = 1; e <= model.nelements; ++e) {
    const int g = model.group[e];
    const bool inside = g >= 1 && g <= ngroups;
    for (int j = 0; j < model.nodecount[e]; ++j) {
      const int n = model.nodes[e][j];
      averages.write(en, e, n, g, model.type[e], inside ? pairof(sums, g, n) : -1);
    }
  }
  en.text("END").endl();
  for (int g = 1; g <= ngroups; ++g)
    for (int n = 1; n <= model.nnodes; ++n) averages.write(gn, 0, n, g, lasttype, pairof(sums, g, n));
  gn.text("END").endl();
}

// A record of group g at node n; one outside the model stops the stage.
void checkrecord(int g, int n, const ModelElements& model, int ngroups, const std::string& sourcename) {
  if (g < 1 || g > ngroups || n < 1 || n > model.nnodes)
    throw subscript(kLabelSource, sourcename + ": record of group " + std::to_string(g) + " at node " +
                                      std::to_string(n) + " outside the model");
}

}  // namespace

void AverageProgress::record(int g, int n) {
  ++done_;
  group_ = g;
  node_ = n;
  lastshown_ = false;
  if (percentof(done_, std::max(total_, done_)) != shown_) show();
}

void AverageProgress::finish() {
  total_ = done_;
  if (!lastshown_ || shown_ != percentof(done_, total_)) show();
}

void AverageProgress::show() {
  const long long total = std::max(total_, done_);
  shown_ = percentof(done_, total);
  rep_->progress(Window::Stress, percenttext(done_, total));
  rep_->groupnode(Window::Stress, group_, node_);
  lastshown_ = true;
}

namespace {

// One pass over a source file's text, written to `en` and `gn`.
void averagepass(const std::string& source, const std::string& sourcename, const ModelElements& model,
                 int ngroups, int nloadcases, AverageProgress* progress, pio::FieldWriter& en,
                 pio::FieldWriter& gn) {
  pio::FieldReader in(source, sourcename);
  PairSums sums;
  try {
    for (int lc = 1; lc <= nloadcases; ++lc) {
      sums = PairSums{};
      sums.head.assign(static_cast<std::size_t>(std::max(model.nnodes, 0)) + 1, -1);
      RecordNodes element;
      for (;;) {
        const pio::Field first = in.next();
        if (first.kind == pio::Field::Kind::Text && first.text == "END") break;
        double e = 0;
        if (!first.toNumber(e))
          throw StageError(err::kTypeMismatch, kLabelSource,
                           sourcename + ", line " + std::to_string(in.line()) + ": not a stress record");
        const int n = in.readInt();
        const int g = in.readInt();
        in.readInt();  // type code
        std::array<double, 13> v;
        for (double& x : v) x = in.readDouble();
        checkrecord(g, n, model, ngroups, sourcename);
        if (!element.repeats(e, n)) addrecord(sums, model.nnodes, n, g, v);
        if (progress) progress->record(g, n);
      }
      AverageTexts averages(sums, nullptr);
      writecase(model, ngroups, en, gn, averages);
    }
    if (!in.atEnd())
      throw StageError(err::kTypeMismatch, kLabelSource,
                       sourcename + " holds more than " + std::to_string(nloadcases) + " load cases");
  } catch (const pio::FieldError& e) {
    const std::string what = e.what();
    throw StageError(what.find("end of file") != std::string::npos ? err::kPastEnd : err::kTypeMismatch,
                     kLabelSource, what);
  }
}

// The same from the sums of the nodal stress stage: each load case's
// records checked and counted in their order, then its averages written.
// The texts of each load case go to `texts`, each with its twin of
// `twins` (of the same load case in the global axes) when there are.
void averagepass(const std::vector<PairSums>& cases, const std::vector<std::pair<int, int>>& records,
                 const std::string& sourcename, const ModelElements& model, int ngroups, int nloadcases,
                 AverageProgress* progress, pio::FieldWriter& en, pio::FieldWriter& gn,
                 std::vector<AverageTexts>& texts, const std::vector<AverageTexts>* twins) {
  if (static_cast<int>(cases.size()) != nloadcases)
    throw StageError(err::kTypeMismatch, kLabelSource,
                     sourcename + " holds " + std::to_string(cases.size()) + " load cases, not " +
                         std::to_string(nloadcases));
  texts.reserve(cases.size());
  for (std::size_t lc = 0; lc < cases.size(); ++lc) {
    for (const auto& [g, n] : records) {
      checkrecord(g, n, model, ngroups, sourcename);
      if (progress) progress->record(g, n);
    }
    texts.emplace_back(cases[lc], twins && lc < twins->size() ? &(*twins)[lc] : nullptr);
    writecase(model, ngroups, en, gn, texts.back());
  }
}

}  // namespace

AverageText averagetext(const std::string& source, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases, AverageProgress* progress) {
  pio::FieldWriter en, gn;
  averagepass(source, sourcename, model, ngroups, nloadcases, progress, en, gn);
  return {en.take(), gn.take()};
}

void stressaverage(const StressInput& in, StageReporter& rep, const NodalSums* fromMemory) {
  const int ngroups =
      readgroups(in.modelfiles(), model::GroupParts::Count, GroupLabels::all(kLabelStart), false).ngroups;
  // The element table as the stages before read it, else from the ".tek".
  const bool kept = in.model && *in.model;
  const ModelElements read = kept ? ModelElements{} : readmodelelements(in, kLabelModel);
  const ModelElements& model = kept ? (*in.model)->model : read;

  struct Pass {
    std::string source, elementnode, groupnode;
  };
  namespace r = model::result;
  const Pass passes[] = {
      {std::string(r::kStressGlobal), std::string(r::kStressGlobalAverage), std::string(r::kGroupNodeStressGlobal)},
      {std::string(r::kStressLocal), std::string(r::kStressLocalAverage), std::string(r::kGroupNodeStressLocal)}};
  // The progress counts the records of both passes: those in memory, or
  // twice the lines of the first file less its "END" lines (both files
  // hold the same records).
  long long total = 0;
  std::string content;
  if (fromMemory)
    total = 2 * static_cast<long long>(fromMemory->global.size()) * static_cast<long long>(fromMemory->records.size());
  AverageProgress progress(rep, total);
  // The four files are written as they are made, each to a temporary that
  // replaces it at the end: all four or none.
  struct Out {
    std::string path;
    RunStream file;
    pio::FieldWriter text;
    explicit Out(std::string p) : path(std::move(p)), file(path), text(file) {}
  };
  std::vector<std::unique_ptr<Out>> out;
  // The averages' texts of the global pass serve the local one where they
  // are the same.
  std::vector<AverageTexts> globaltexts, localtexts;
  for (const Pass& p : passes) {
    const std::string src = modelpath(in, p.source);
    out.push_back(std::make_unique<Out>(modelpath(in, p.elementnode)));
    out.push_back(std::make_unique<Out>(modelpath(in, p.groupnode)));
    pio::FieldWriter& en = out[out.size() - 2]->text;
    pio::FieldWriter& gn = out.back()->text;
    if (fromMemory) {
      const bool global = &p == &passes[0];
      const std::vector<PairSums>& sums = global ? fromMemory->global : fromMemory->local;
      averagepass(sums, fromMemory->records, src, model, ngroups, in.nloadcases, &progress, en, gn,
                  global ? globaltexts : localtexts, global ? nullptr : &globaltexts);
    } else {
      if (!pio::readWholeFile(src, content))
        throw StageError(err::kFileNotFound, kLabelSource, "File not found: " + src);
      if (&p == &passes[0])
        progress = AverageProgress(rep, 2 * (static_cast<long long>(std::count(content.begin(), content.end(), '\n')) -
                                             in.nloadcases));
      averagepass(content, src, model, ngroups, in.nloadcases, &progress, en, gn);
    }
  }
  progress.finish();
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i]->text.flush();
    if (!out[i]->file.commit()) {
      for (std::size_t j = 0; j < i; ++j) removerunfile(out[j]->path);
      throw StageError(err::kFileAccess, kLabelWrite, out[i]->file.error());
    }
  }
}

}  // namespace solver::stress
