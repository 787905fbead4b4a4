#include "model/resultstamp.h"

#include <system_error>

#include "model/resultfiles.h"
#include "platform/io/digest.h"
#include "platform/io/files.h"

namespace model {

namespace {

constexpr std::string_view kHeader = "Results of the model files\n";

std::filesystem::path stampfile(const std::filesystem::path& base) {
  return pio::modelFile(base, std::string(kStampExt));
}

}  // namespace

const std::vector<std::string>& solverinputs() {
  static const std::vector<std::string> ext = {".tek", ".rot", ".vpl", ".knk", ".mlt", ".lcd", ".ell"};
  return ext;
}

std::optional<std::string> modelstamp(const std::filesystem::path& base) {
  std::string out(kHeader);
  for (const std::string& ext : solverinputs()) {
    const std::filesystem::path file = pio::modelFile(base, ext);
    std::error_code ec;
    std::string digest = "-";
    if (std::filesystem::exists(file, ec)) {
      const std::optional<std::string> d = pio::filedigest(file);
      if (!d) return std::nullopt;
      digest = *d;
    }
    out += ext.substr(1) + " " + digest + "\n";
  }
  return out;
}

std::optional<std::string> readstamp(const std::filesystem::path& base) {
  std::string stamp;
  if (!pio::readWholeFile(stampfile(base), stamp)) return std::nullopt;
  return stamp;
}

bool writestamp(const std::filesystem::path& base, const std::string& stamp, std::string* error) {
  // No more lasting than the result files it vouches for, which a run
  // writes without waiting for the disk: a crash of the machine that takes
  // them takes it too. Waiting for it would wait for all of them.
  return pio::atomicWrite(stampfile(base), stamp, error, pio::Durability::FileSystem);
}

bool removestamp(const std::filesystem::path& base) {
  return pio::removeIfExists(stampfile(base));
}

StampState stampstate(const std::filesystem::path& base) {
  const std::optional<std::string> stamp = readstamp(base);
  if (!stamp) return StampState::Missing;
  const std::optional<std::string> now = modelstamp(base);
  return now && *now == *stamp ? StampState::Matches : StampState::Differs;
}

bool otherresults(const std::filesystem::path& base) {
  bool any = false;
  for (const ResultFile& f : kResultFiles) {
    // The geometry file alone is no result (a foreign model's ".dat").
    if (f.stage == ResultStage::Geometry) continue;
    std::error_code ec;
    if (std::filesystem::exists(pio::modelFile(base, std::string(f.ext)), ec)) {
      any = true;
      break;
    }
  }
  return any && stampstate(base) != StampState::Matches;
}

bool stampresults(const std::filesystem::path& base) {
  const std::optional<std::string> stamp = modelstamp(base);
  return stamp && writestamp(base, *stamp);
}

}  // namespace model
