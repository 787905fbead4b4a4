#include "solver/core/files.h"
#include "solver/stress/average.h"

#include <algorithm>
#include <filesystem>
#include <memory>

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

// The mean of every (group, node) pair of a load case that received
// values: the pairs of node n at first[n] .. first[n + 1] - 1, each with its
// group. The values of a pair are summed in the order of the records.
struct Averages {
  std::vector<int> first;
  std::vector<int> group;
  std::vector<std::array<double, 13>> mean;

  const std::array<double, 13>* find(int g, int n) const {
    for (int k = first[n]; k < first[n + 1]; ++k)
      if (group[k] == g) return &mean[k];
    return nullptr;
  }
};

// The records of a load case (nodes 1..nnodes, checked) gathered by node,
// in the order of the records within a node, and summed per group: one
// pass over the records and one over the nodes.
Averages reduce(const std::vector<NodeStress>& recs, int nnodes) {
  Averages a;
  const std::size_t nn = static_cast<std::size_t>(nnodes);
  std::vector<int> at(nn + 2, 0);
  for (const NodeStress& r : recs) ++at[r.node + 1];
  for (std::size_t n = 1; n < at.size(); ++n) at[n] += at[n - 1];
  std::vector<int> order(recs.size());
  {
    std::vector<int> next(at.begin(), at.end() - 1);
    for (std::size_t i = 0; i < recs.size(); ++i) order[next[recs[i].node]++] = static_cast<int>(i);
  }
  a.first.assign(nn + 2, 0);
  std::vector<int> count;
  for (std::size_t n = 1; n <= nn; ++n) {
    const int begin = static_cast<int>(a.group.size());
    a.first[n] = begin;
    for (int q = at[n]; q < at[n + 1]; ++q) {
      const NodeStress& r = recs[order[q]];
      int k = begin;
      while (k < static_cast<int>(a.group.size()) && a.group[k] != r.group) ++k;
      if (k == static_cast<int>(a.group.size())) {
        a.group.push_back(r.group);
        a.mean.push_back(r.v);
        count.push_back(1);
      } else {
        for (int c = 0; c < 13; ++c) a.mean[k][c] += r.v[c];
        ++count[k];
      }
    }
  }
  a.first[nn + 1] = static_cast<int>(a.group.size());
  for (std::size_t k = 0; k < a.mean.size(); ++k)
    for (double& v : a.mean[k]) v /= static_cast<double>(count[k]);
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

// Writes the averages of one load case's records to both files.
void writecase(const std::vector<NodeStress>& recs, const ModelElements& model, int ngroups,
               pio::FieldWriter& en, pio::FieldWriter& gn) {
  const int lasttype = model.nelements > 0 ? model.type[model.nelements] : 0;
  const Averages avg = reduce(recs, model.nnodes);
  for (int e = 1; e <= model.nelements; ++e) {
    const int g = model.group[e];
    for (int j = 0; j < model.nodecount[e]; ++j) {
      const int n = model.nodes[e][j];
      const bool inside = g >= 1 && g <= ngroups && n >= 1 && n <= model.nnodes;
      writeaverage(en, e, n, g, model.type[e], inside ? avg.find(g, n) : nullptr);
    }
  }
  en.text("END").endl();
  for (int g = 1; g <= ngroups; ++g)
    for (int n = 1; n <= model.nnodes; ++n) writeaverage(gn, 0, n, g, lasttype, avg.find(g, n));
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
  std::vector<NodeStress> recs;
  try {
    for (int lc = 1; lc <= nloadcases; ++lc) {
      recs.clear();
      for (;;) {
        const pio::Field first = in.next();
        if (first.kind == pio::Field::Kind::Text && first.text == "END") break;
        double dummy = 0;
        if (!first.toNumber(dummy))
          throw StageError(err::kTypeMismatch, kLabelSource,
                           sourcename + ", line " + std::to_string(in.line()) + ": not a stress record");
        NodeStress r;
        r.node = in.readInt();
        r.group = in.readInt();
        in.readInt();  // type code
        for (double& x : r.v) x = in.readDouble();
        checkrecord(r.group, r.node, model, ngroups, sourcename);
        recs.push_back(r);
        if (progress) progress->record(r.group, r.node);
      }
      writecase(recs, model, ngroups, en, gn);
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

// The same from the records as values.
void averagepass(const NodeStresses& records, const std::string& sourcename, const ModelElements& model,
                 int ngroups, int nloadcases, AverageProgress* progress, pio::FieldWriter& en,
                 pio::FieldWriter& gn) {
  if (static_cast<int>(records.size()) != nloadcases)
    throw StageError(err::kTypeMismatch, kLabelSource,
                     sourcename + " holds " + std::to_string(records.size()) + " load cases, not " +
                         std::to_string(nloadcases));
  for (const std::vector<NodeStress>& lc : records) {
    for (const NodeStress& r : lc) {
      checkrecord(r.group, r.node, model, ngroups, sourcename);
      if (progress) progress->record(r.group, r.node);
    }
    writecase(lc, model, ngroups, en, gn);
  }
}

}  // namespace

AverageText averagetext(const std::string& source, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases, AverageProgress* progress) {
  pio::FieldWriter en, gn;
  averagepass(source, sourcename, model, ngroups, nloadcases, progress, en, gn);
  return {en.take(), gn.take()};
}

AverageText averagetext(const NodeStresses& records, const std::string& sourcename,
                        const ModelElements& model, int ngroups, int nloadcases, AverageProgress* progress) {
  pio::FieldWriter en, gn;
  averagepass(records, sourcename, model, ngroups, nloadcases, progress, en, gn);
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
  // The four files are written as they are made, each to a temporary that
  // replaces it at the end: all four or none.
  struct Out {
    std::string path;
    RunStream file;
    pio::FieldWriter text;
    explicit Out(std::string p) : path(std::move(p)), file(path), text(file) {}
  };
  std::vector<std::unique_ptr<Out>> out;
  for (const Pass& p : passes) {
    const std::string src = modelpath(in, p.source);
    out.push_back(std::make_unique<Out>(modelpath(in, p.elementnode)));
    out.push_back(std::make_unique<Out>(modelpath(in, p.groupnode)));
    pio::FieldWriter& en = out[out.size() - 2]->text;
    pio::FieldWriter& gn = out.back()->text;
    if (fromMemory) {
      const NodeStresses& records = p.source == passes[0].source ? fromMemory->global : fromMemory->local;
      averagepass(records, src, model, ngroups, in.nloadcases, &progress, en, gn);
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
      for (std::size_t j = 0; j < i; ++j) pio::removeIfExists(out[j]->path);
      throw StageError(err::kFileAccess, kLabelWrite, "Cannot write " + out[i]->path + ": " + out[i]->file.error());
    }
  }
}

}  // namespace solver::stress
