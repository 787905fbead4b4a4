#pragma once
// The stamp that ties the results of an analysis to the model files they
// were computed from. The solver writes it beside its result files when a
// run completes ("<model>.STAMP"): one line per model file it reads, with
// the file's SHA-256 digest (or "-" for a file that does not exist). The
// main program shows results only while the stamp matches the model files
// on disk.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Extension of the stamp file beside the model.
inline constexpr std::string_view kStampExt = ".STAMP";

// The model files the solver reads, by extension.
const std::vector<std::string>& solverinputs();

// The stamp of the model files of `base` as they are on disk now; empty
// when one of them exists but cannot be read.
std::optional<std::string> modelstamp(const std::filesystem::path& base);

// The stamp beside the model; empty when there is none or it cannot be read.
std::optional<std::string> readstamp(const std::filesystem::path& base);

// Writes `stamp` beside the model (atomically, as lasting as the result
// files: not waited for onto the disk). False, with the reason in `error`,
// when it could not be written.
bool writestamp(const std::filesystem::path& base, const std::string& stamp, std::string* error = nullptr);

// Removes the stamp beside the model; false only when one exists and
// cannot be removed.
bool removestamp(const std::filesystem::path& base);

enum class StampState {
  Matches,  // the results belong to the model files on disk
  Missing,  // no stamp: no completed run wrote the results
  Differs,  // the model files changed since the run read them
};

// Whether the results beside `base` belong to its model files on disk.
StampState stampstate(const std::filesystem::path& base);

// Whether result files lie beside `base` that belong to other model files
// than those on disk (their stamp is missing or does not match).
bool otherresults(const std::filesystem::path& base);

// Stamps the results beside `base` with the model files as they are now:
// for results written by another program than the solver (tests, tools).
bool stampresults(const std::filesystem::path& base);

}  // namespace model
