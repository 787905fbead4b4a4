#pragma once
// Whether a model file set, or the model in memory, fits the model-size
// declaration, told in one message that names every size that must grow;
// and the messages that say a model, or what is added to it, does not fit
// (each composed here and nowhere else).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"

namespace model {

// ---- the size of a file before it is read ----

// The most bytes a model file may hold whatever the declaration: every
// file of a model of the default declaration lies far below it (a node
// and element file of 256 MiB holds millions of nodes), and a file of it
// is held in memory at once on any machine the programs run on.
inline constexpr std::uint64_t kModelFileFloor = std::uint64_t{256} << 20;
// The bytes a record line of a model file may take (the longest line a
// program writes is some hundred bytes).
inline constexpr std::uint64_t kRecordBytes = 256;

// The most bytes the file `ext` (".tek", ".knk", ...) of a model file set
// may hold before it is read: what the records of a model of the declared
// sizes `s` take at kRecordBytes a line, at least kModelFileFloor. A larger
// file holds no model of that size: it is another file under the model's
// name, or damaged, and reading it could take more memory than there is.
std::uint64_t filelimit(const std::string& ext, const Sizes& s);

// The file `file` of the model file set (its extension `ext`), when it is
// larger than filelimit allows: a sentence naming it, its size and the
// limit ("The model file /m/frame.knk holds 4.00 GiB (4294967296 bytes),
// more than a model file of the declared model size may hold (256 MiB): it
// is not read. It may be another file under the model's name, or
// damaged."); empty when it is not, or is no file.
std::string oversizedfile(const std::filesystem::path& file, const std::string& ext, const Sizes& s);

// The same for the first of the files `exts` of the set `base` that is
// too large; empty when none is.
std::string oversizedfile(const std::filesystem::path& base, const std::vector<std::string>& exts, const Sizes& s);

// ---- the sizes a model needs ----

// The sizes a model file set needs: nodes and element slots (".tek"), the
// constraints and the loads or element loads of one load case (".vpl",
// ".knk", ".ell"), groups (".mlt"), graphic entities (".gra") and load cases
// (".lcd", the blocks of ".knk" and ".ell", the combinations of ".lco"). A
// file that is missing or whose counts cannot be read counts nothing: its
// reader says what is wrong with it.
struct NeededSizes {
  int nodes = 0, elements = 0, conditions = 0, groups = 0, graphics = 0, loadcases = 0;
};
NeededSizes neededsizes(const std::filesystem::path& base);
// The same sizes of the model in memory: its nodes, element slots, groups,
// graphic entities, the most constraints, nodal loads or element loads of
// one load case, and its load cases (those with nodal or element loads,
// and the combinations' count).
NeededSizes heldsizes(const Model& m);

// The message for a model that does not fit the declaration `s`, naming
// every size to increase and what to ("Error: Model to large, Increase
// number of nodes to 120 and number of Loadcases to 12 on Model Size
// declairation form."); empty when it fits.
std::string toolargemessage(const NeededSizes& n, const Sizes& s);

// The same for one size: "Error: Model to large, Increase number of <what>
// to <count> on Model Size declairation form.".
std::string toolargemessage(const std::string& what, long long count);

// "Error: To much material groups, Increase number of groups to <count> on
// Model Size declairation form."
std::string groupsmessage(long long count);

// The graphic entities do not fit.
extern const char* const kGraphicsFullMessage;

// Nodes or elements added (drawn, meshed, pasted, imported) do not fit:
// "Increase number of nodes or elements on Model declaration form. Do:
// [File,modelsize..]"
extern const char* const kModelFullMessage;

// The tables of a declaration cannot be made.
extern const char* const kOutOfMemory;

}  // namespace model
