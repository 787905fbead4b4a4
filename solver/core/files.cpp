#include "solver/core/files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/io/digest.h"


namespace solver {

namespace fs = std::filesystem;

namespace {

// Where the files written now are recorded: the run going on.
std::mutex recordMutex;
std::vector<RunFile>* recording = nullptr;

void record(const std::string& path, const pio::FileIdentity& id, std::uint64_t hash) {
  std::lock_guard<std::mutex> lock(recordMutex);
  if (!recording) return;
  // A file written again in the run is recorded as it was written last.
  for (RunFile& f : *recording)
    if (f.path == path) {
      f.id = id;
      f.hash = hash;
      return;
    }
  recording->push_back(RunFile{path, id, hash});
}

}  // namespace

RecordingFiles::RecordingFiles(RunState& rs) {
  std::lock_guard<std::mutex> lock(recordMutex);
  previous_ = recording;
  recording = &rs.written;
}

RecordingFiles::~RecordingFiles() {
  std::lock_guard<std::mutex> lock(recordMutex);
  recording = previous_;
}

std::string findmodelfile(const RunState& rs, const std::string& ext) {
  return rs.modelfiles().find(ext);
}

std::string outputmodelfile(const RunState& rs, const std::string& ext) {
  return rs.modelfiles().path(ext);
}

void deletemodelfile(const RunState& rs, const std::string& ext) { rs.modelfiles().remove(ext); }

std::string worktemp(const std::string& path) { return pio::markedTemp(path, kTempMark).string(); }

bool committemp(const std::string& tmp, const std::string& path, const std::uint64_t* hash) {
  std::uint64_t h = 0;
  pio::FileIdentity id;
  bool ok = true;
  if (hash) {
    const std::optional<pio::FileIdentity> written = pio::fileIdentity(tmp);
    ok = written.has_value();
    if (ok) id = *written;
    h = *hash;
  } else {
    std::string content;
    ok = pio::readWholeFile(tmp, content, &id);
    h = pio::contenthash(content);
  }
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  record(path, id, h);
  return true;
}

void deletestaletemporaries(const RunState& rs, const std::vector<std::string>& exts) {
  if (rs.modelbase.empty()) return;
  const ModelFiles& files = rs.modelfiles();
  const std::string stem = fs::path(rs.modelbase).filename().string();
  auto stale = [&](const std::string& name) {
    for (const std::string& ext : exts) {
      const long pid = pio::markedTempOwner(name, stem + ext, kTempMark);
      if (pid > 0)
        return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    return false;
  };
  for (const std::string& name : files.names())
    if (stale(name)) pio::removeIfExists(files.folderpath(name));
}

namespace {

// How the run writes its files: not waited for onto the disk, through a
// temporary marked as the solver's, telling what was written.
pio::WriteOptions runfileoptions(pio::FileIdentity* written, std::uint64_t* hash) {
  pio::WriteOptions options;
  options.durable = pio::Durability::FileSystem;
  options.mark = kTempMark;
  options.written = written;
  options.hash = hash;
  return options;
}

}  // namespace

bool writerunfile(const std::string& path, std::string_view content, std::string* why) {
  pio::FileIdentity id;
  std::uint64_t hash = 0;
  if (!pio::atomicWrite(path, content, why, runfileoptions(&id, &hash))) return false;
  record(path, id, hash);
  return true;
}

RunStream::RunStream(const std::string& path)
    : pio::StreamedFile(path, runfileoptions(&written_, &hash_)), path_(path) {}

bool RunStream::commit() {
  if (!pio::StreamedFile::commit()) return false;
  record(path_, written_, hash_);
  return true;
}

}  // namespace solver
