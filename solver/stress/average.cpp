#include "solver/core/files.h"
#include "solver/stress/average.h"

#include <algorithm>
#include <filesystem>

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

// Values received at one (group, node) pair of a load case.
struct Contribution {
  long long key;  // group * (nnodes + 1) + node
  std::array<double, 13> v;
};

// The mean of every pair that received values, ordered by key.
struct Averages {
  std::vector<long long> key;
  std::vector<std::array<double, 13>> mean;

  const std::array<double, 13>* find(long long k) const {
    auto it = std::lower_bound(key.begin(), key.end(), k);
    if (it == key.end() || *it != k) return nullptr;
    return &mean[static_cast<std::size_t>(it - key.begin())];
  }
};

Averages reduce(std::vector<Contribution>& c) {
  // Stable, so that the values of a pair are summed in file order.
  std::stable_sort(c.begin(), c.end(),
                   [](const Contribution& a, const Contribution& b) { return a.key < b.key; });
  Averages a;
  for (std::size_t i = 0; i < c.size();) {
    std::size_t j = i;
    std::array<double, 13> sum = c[i].v;
    for (++j; j < c.size() && c[j].key == c[i].key; ++j)
      for (int k = 0; k < 13; ++k) sum[k] += c[j].v[k];
    const double n = static_cast<double>(j - i);
    for (double& s : sum) s /= n;
    a.key.push_back(c[i].key);
    a.mean.push_back(sum);
    i = j;
  }
  return a;
}

void writeaverage(pio::FieldWriter& w, int e, int n, int g, int t, const std::array<double, 13>* v) {
  w.integer(e).integer(n).integer(g).integer(t);
  for (int k = 0; k < 12; ++k) w.num(v ? (*v)[k] : 0.0);
  w.integer(0).endl();
}

}  // namespace

void killresults(const ModelFiles& files) {
  // Every spelling of each extension.
  for (std::string_view ext : model::resultfilesof(model::ResultStage::Stress)) files.remove(ext);
}

namespace {

// Writes the averages of one load case's contributions to both files.
void writecase(std::vector<Contribution>& contrib, const ModelElements& model, int ngroups,
               pio::FieldWriter& en, pio::FieldWriter& gn) {
  const long long stride = static_cast<long long>(model.nnodes) + 1;
  const int lasttype = model.nelements > 0 ? model.type[model.nelements] : 0;
  const Averages avg = reduce(contrib);
  for (int e = 1; e <= model.nelements; ++e) {
    const int g = model.group[e];
    for (int j = 0; j < model.nodecount[e]; ++j) {
      const int n = model.nodes[e][j];
      const bool inside = g >= 1 && g <= ngroups;
      writeaverage(en, e, n, g, model.type[e], inside ? avg.find(g * stride + n) : nullptr);
    }
  }
  en.text("END").endl();
  for (int g = 1; g <= ngroups; ++g)
    for (int n = 1; n <= model.nnodes; ++n) writeaverage(gn, 0, n, g, lasttype, avg.find(g * stride + n));
  gn.text("END").endl();
}

// The contribution of a record of group g at node n; one outside the model
// stops the stage.
Contribution contribution(int g, int n, const std::array<double, 13>& v, const ModelElements& model,
                          int ngroups, const std::string& sourcename) {
  if (g < 1 || g > ngroups || n < 1 || n > model.nnodes)
    throw subscript(kLabelSource, sourcename + ": record of group " + std::to_string(g) + " at node " +
                                      std::to_string(n) + " outside the model");
  return {g * (static_cast<long long>(model.nnodes) + 1) + n, v};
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

AverageText averagetext(const std::string& source, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases, AverageProgress* progress) {
  pio::FieldReader in(source, sourcename);
  pio::FieldWriter en, gn;
  std::vector<Contribution> contrib;
  try {
    for (int lc = 1; lc <= nloadcases; ++lc) {
      contrib.clear();
      for (;;) {
        const pio::Field first = in.next();
        if (first.kind == pio::Field::Kind::Text && first.text == "END") break;
        double dummy = 0;
        if (!first.toNumber(dummy))
          throw StageError(err::kTypeMismatch, kLabelSource,
                           sourcename + ", line " + std::to_string(in.line()) + ": not a stress record");
        const int n = in.readInt();
        const int g = in.readInt();
        in.readInt();  // type code
        std::array<double, 13> v;
        for (double& x : v) x = in.readDouble();
        contrib.push_back(contribution(g, n, v, model, ngroups, sourcename));
        if (progress) progress->record(g, n);
      }
      writecase(contrib, model, ngroups, en, gn);
    }
    if (!in.atEnd())
      throw StageError(err::kTypeMismatch, kLabelSource,
                       sourcename + " holds more than " + std::to_string(nloadcases) + " load cases");
  } catch (const pio::FieldError& e) {
    const std::string what = e.what();
    throw StageError(what.find("end of file") != std::string::npos ? err::kPastEnd : err::kTypeMismatch,
                     kLabelSource, what);
  }
  return {en.take(), gn.take()};
}

AverageText averagetext(const NodeStresses& records, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases, AverageProgress* progress) {
  if (static_cast<int>(records.size()) != nloadcases)
    throw StageError(err::kTypeMismatch, kLabelSource,
                     sourcename + " holds " + std::to_string(records.size()) + " load cases, not " +
                         std::to_string(nloadcases));
  pio::FieldWriter en, gn;
  std::vector<Contribution> contrib;
  for (const std::vector<NodeStress>& lc : records) {
    contrib.clear();
    contrib.reserve(lc.size());
    for (const NodeStress& r : lc) {
      contrib.push_back(contribution(r.group, r.node, r.v, model, ngroups, sourcename));
      if (progress) progress->record(r.group, r.node);
    }
    writecase(contrib, model, ngroups, en, gn);
  }
  return {en.take(), gn.take()};
}

void stressaverage(const StressInput& in, StageReporter& rep, const NodalRecords* fromMemory) {
  const int ngroups =
      readgroups(in.modelfiles(), model::GroupParts::Count, GroupLabels::all(kLabelStart), false).ngroups;
  const ModelElements model = readmodelelements(in, kLabelModel);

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
  if (fromMemory) {
    for (const auto* pass : {&fromMemory->global, &fromMemory->local})
      for (const auto& lc : *pass) total += static_cast<long long>(lc.size());
  }
  AverageProgress progress(rep, total);
  std::vector<std::pair<std::string, std::string>> out;  // path, contents
  for (const Pass& p : passes) {
    const std::string src = modelpath(in, p.source);
    AverageText t;
    if (fromMemory) {
      const NodeStresses& records = p.source == passes[0].source ? fromMemory->global : fromMemory->local;
      t = averagetext(records, src, model, ngroups, in.nloadcases, &progress);
    } else {
      if (!pio::readWholeFile(src, content))
        throw StageError(err::kFileNotFound, kLabelSource, "File not found: " + src);
      if (&p == &passes[0])
        progress = AverageProgress(rep, 2 * (static_cast<long long>(std::count(content.begin(), content.end(), '\n')) -
                                             in.nloadcases));
      t = averagetext(content, src, model, ngroups, in.nloadcases, &progress);
    }
    out.emplace_back(modelpath(in, p.elementnode), std::move(t.elementnode));
    out.emplace_back(modelpath(in, p.groupnode), std::move(t.groupnode));
  }
  progress.finish();
  // All four files or none.
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::string error;
    if (!writerunfile(out[i].first, out[i].second, &error)) {
      for (std::size_t j = 0; j < i; ++j) pio::removeIfExists(out[j].first);
      throw StageError(err::kFileAccess, kLabelWrite, "Cannot write " + out[i].first + ": " + error);
    }
  }
}

}  // namespace solver::stress
