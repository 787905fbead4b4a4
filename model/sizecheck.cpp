#include "model/sizecheck.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <vector>

#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace fs = std::filesystem;

namespace {

// Ends a read once the counts it was run for are known.
struct CountsRead {};

fs::path fileof(const fs::path& base, const char* ext) { return pio::modelFile(base, ext); }

// Runs a read for its counts; a file that is not there or cannot be read
// (the readers refuse it unread) counts nothing.
template <class Read>
void counting(const fs::path& file, Read read) {
  try {
    read(file);
  } catch (const CountsRead&) {
  } catch (const pio::FieldError&) {
  }
}

// One graphic entity per line that holds anything; none in a file that is
// not there or cannot be read.
int graphiclines(const fs::path& file) {
  std::string text;
  if (!pio::readRegularFile(file, text)) return 0;
  int lines = 0;
  for (std::size_t b = 0; b < text.size();) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    if (text.find_first_not_of(" \t\r", b) < e) ++lines;
    b = e + 1;
  }
  return lines;
}

int largestblock(const auto& blocks) {
  std::size_t most = 0;
  for (const auto& b : blocks) most = std::max(most, b.size());
  return static_cast<int>(most);
}

}  // namespace

std::uint64_t filelimit(const std::string& ext, const Sizes& s) {
  // Counted in floating point: a declaration of large sizes cannot overflow.
  const double nn = s.nn, ne = s.ne, nbc = s.nbc, ng = s.ng, ngr = s.ngr, nlc = s.nlc;
  double records = 0;  // the lines a file of a model of that size holds at most
  const std::string e = pio::lowerascii(ext);
  if (e == ".tek") records = 1 + nn + 2 * ne + 4;  // counts, nodes, two lines per element, views
  if (e == ".rot") records = ne;
  if (e == ".gra") records = ngr;
  if (e == ".vpl") records = 1 + nbc;
  if (e == ".knk" || e == ".ell") records = nlc * (1 + nbc);  // a count and the records per load case
  if (e == ".mlt") records = 1 + ng * (1 + 12 + 6);            // name, properties, spring matrix
  if (e == ".lcd") records = 1 + nlc * (1 + 1 + 5);             // name, type, parameters
  if (e == ".lco") records = 2 + nlc * (1 + nlc);               // as many combinations as load cases
  if (e == ".pat") records = 1 + double(kMaxPatches) * (1 + kPatchSides);
  const double bytes = records * static_cast<double>(kRecordBytes);
  if (!(bytes > static_cast<double>(kModelFileFloor))) return kModelFileFloor;
  if (bytes >= 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(bytes);
}

std::string oversizedfile(const fs::path& file, const std::string& ext, const Sizes& s) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  const std::uintmax_t size = fs::file_size(file, ec);
  const std::uint64_t limit = filelimit(ext, s);
  if (ec || size <= limit) return {};
  return "The model file " + file.string() + " holds " + pio::bytestext(size) +
         ", more than a model file of the declared model size may hold (" + pio::limittext(limit) +
         "): it is not read. It may be another file under the model's name, or damaged.";
}

std::string oversizedfile(const fs::path& base, const std::vector<std::string>& exts, const Sizes& s) {
  for (const std::string& ext : exts)
    if (std::string why = oversizedfile(pio::modelFile(base, ext), ext, s); !why.empty()) return why;
  return {};
}

NeededSizes neededsizes(const fs::path& base) {
  NeededSizes n;
  counting(fileof(base, ".tek"), [&](const fs::path& f) {
    TekRules rules;
    rules.counts = [&](int nnodes, int nelements) {
      n.nodes = nnodes;
      n.elements = nelements;
      throw CountsRead{};
    };
    TekFile tek;
    readtek(f, rules, tek);
  });
  // The constraint, load and element load files are read in full for their
  // counts: each on a thread of its own, into its own sizes, taken together
  // once all are read.
  const int nodes = n.nodes, elements = n.elements;
  auto vpl = std::async(std::launch::async, [&base, nodes] {
    NeededSizes v;
    counting(fileof(base, ".vpl"), [&](const fs::path& f) {
      std::vector<NodeRecord> records;
      readvpl(f, nodes, records);
      v.conditions = static_cast<int>(records.size());
    });
    return v;
  });
  auto knk = std::async(std::launch::async, [&base, nodes] {
    NeededSizes k;
    counting(fileof(base, ".knk"), [&](const fs::path& f) {
      std::vector<std::vector<NodeRecord>> blocks;
      readknk(f, false, nodes, blocks);
      k.conditions = largestblock(blocks);
      k.loadcases = static_cast<int>(blocks.size());
    });
    return k;
  });
  NeededSizes ell;
  counting(fileof(base, ".ell"), [&](const fs::path& f) {
    std::vector<std::vector<ElementLoadRecord>> blocks;
    readell(f, INT_MAX, elements, blocks);
    ell.conditions = largestblock(blocks);
    ell.loadcases = static_cast<int>(blocks.size());
  });
  for (const NeededSizes& part : {vpl.get(), knk.get(), ell}) {
    n.conditions = std::max(n.conditions, part.conditions);
    n.loadcases = std::max(n.loadcases, part.loadcases);
  }
  counting(fileof(base, ".mlt"), [&](const fs::path& f) {
    GroupRules rules;
    rules.parts = GroupParts::Count;
    rules.count = [&](int groups) {
      n.groups = groups;
      throw CountsRead{};
    };
    GroupFile groups;
    readmlt(f, rules, groups);
  });
  n.loadcases = std::max(n.loadcases, declaredloadcases(fileof(base, ".lcd")));
  // The combinations, each a name and one factor per load case: a count
  // the file does not hold is damage, which the reader names.
  counting(fileof(base, ".lco"), [&](const fs::path& f) {
    pio::FieldReader in = pio::FieldReader::fromFile(f);
    const int combinations = in.readInt(), factors = in.readInt();
    for (int c = 1; c <= combinations; ++c) {
      in.next();
      for (int k = 1; k <= factors; ++k) in.readSingle();
    }
    n.loadcases = std::max(n.loadcases, combinations);
  });
  n.graphics = graphiclines(fileof(base, ".gra"));
  return n;
}

NeededSizes heldsizes(const Model& m) {
  NeededSizes n;
  const int lcs = m.loadnode.data.empty() ? 0 : std::max(m.loadcasecount(), 0);
  n.conditions = std::max(m.ncons, 0);
  for (int lc = 1; lc <= lcs && lc <= m.loadnode.ubound0(); ++lc)
    n.conditions = std::max(n.conditions, m.loadnode(lc, 0));
  int elemcases = 0;
  if (!m.elemloads.data.empty()) {
    elemcases = static_cast<int>(m.elemloads(0, 0, 0));
    for (int lc = 1; lc <= m.elemloads.ubound0(); ++lc)
      n.conditions = std::max(n.conditions, static_cast<int>(m.elemloads(lc, 0, 0)));
  }
  n.nodes = m.nodes.data.empty() ? 0 : m.nodecount();
  n.elements = m.elements.data.empty() ? 0 : m.slotcount();
  n.groups = m.groupprop.data.empty() ? 0 : m.groupcount();
  n.graphics = m.graphics.data.empty() ? 0 : m.graphiccount();
  n.loadcases = std::max({lcs, elemcases, m.combfactor.data.empty() ? 0 : m.combcount()});
  return n;
}

namespace {

const char* const kTooLarge = "Error: Model to large, Increase ";
const char* const kDeclarationForm = " on Model Size declairation form.";

std::string increase(const std::string& what, long long count) {
  return "number of " + what + " to " + std::to_string(count);
}

}  // namespace

std::string toolargemessage(const std::string& what, long long count) {
  return kTooLarge + increase(what, count) + kDeclarationForm;
}

std::string groupsmessage(long long count) {
  return "Error: To much material groups, Increase " + increase("groups", count) + kDeclarationForm;
}

const char* const kModelFullMessage =
    "Increase number of nodes or elements on Model declaration form. Do: [File,modelsize..]";
const char* const kGraphicsFullMessage =
    "Error: To much graphic Elements, Increase number of graphics on Model Size declairation form.";

const char* const kOutOfMemory = "Out of Memory, Reduce size of declaired model";

std::string toolargemessage(const NeededSizes& n, const Sizes& s) {
  std::vector<std::string> grow;
  auto need = [&](int count, int room, const char* what) {
    if (count > room) grow.push_back(increase(what, count));
  };
  need(n.nodes, s.nn, "nodes");
  need(n.elements, s.ne, "elements");
  need(n.conditions, s.nbc, "Boundary Condition per loadcase");
  need(n.groups, s.ng, "groups");
  need(n.graphics, s.ngr, "graphics");
  need(n.loadcases, s.nlc, "Loadcases");
  if (grow.empty()) return {};
  std::string text = kTooLarge;
  for (std::size_t i = 0; i < grow.size(); ++i)
    text += (i == 0 ? "" : (i + 1 == grow.size() ? " and " : ", ")) + grow[i];
  return text + kDeclarationForm;
}

}  // namespace model
