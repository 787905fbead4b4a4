#pragma once
// Shared plumbing of the model file readers and writers.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"

#include "model/filestatus.h"
#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model::detail {

// More items in a file than the tables of the declaration hold.
struct CapacityError {
  std::string message;
};

inline std::filesystem::path filefor(const std::filesystem::path& base, const char* ext) {
  return pio::modelFile(base, ext);
}

// Runs `body` on the path of base + ext (a shared reader of model/
// modelreaders.h reads it) and turns its failures into a status naming the
// file.
template <class Body>
FileStatus readpath(const std::filesystem::path& base, const char* ext, Body body) {
  const std::filesystem::path path = filefor(base, ext);
  std::string why;
  switch (pio::probeFile(path, &why)) {
    case pio::Presence::Absent: return FileStatus::fail(FileStatus::Code::Missing, path.string() + " not found");
    case pio::Presence::Unreadable: return FileStatus::fail(FileStatus::Code::Unreadable, why);
    case pio::Presence::File: break;
  }
  try {
    body(path);
    return FileStatus::fine();
  } catch (const pio::FieldError& e) {
    if (e.line != 0) return FileStatus::fail(FileStatus::Code::Malformed, e.what());
    // Gone since it was looked at, or there and failing as it was read (a
    // read error of the disk or the share): the latter is never taken for
    // a missing file, which the model would go without.
    if (readerrorkind(e) == ReadError::Kind::Missing)
      return FileStatus::fail(FileStatus::Code::Missing, path.string() + " not found");
    const std::string named = "cannot read " + path.string() + ": ", what = e.what();
    return FileStatus::fail(FileStatus::Code::Unreadable, what.rfind(named, 0) == 0 ? what.substr(named.size()) : what);
  } catch (const CapacityError& e) {
    return FileStatus::fail(FileStatus::Code::Capacity, path.string() + ": " + e.message);
  }
}

// Runs `body` on a reader of base + ext and turns its failures into a
// status naming the file.
template <class Body>
FileStatus readfile(const std::filesystem::path& base, const char* ext, Body body) {
  return readpath(base, ext, [&](const std::filesystem::path& path) {
    pio::FieldReader in = pio::FieldReader::fromFile(path);
    body(in);
    noticeopenend(in);
  });
}

// Runs the shared reader `read`, then `store` on what it read, also when
// the file failed part of the way; the failure then goes on.
template <class Read, class Store>
void readthenstore(Read read, Store store) {
  std::exception_ptr failed;
  try {
    read();
  } catch (...) {
    failed = std::current_exception();
  }
  store();
  if (failed) std::rethrow_exception(failed);
}

// A value that its own file's reader would refuse, met while the file's
// text was laid out: nothing of the file is written.
struct UnwritableValue {
  std::string ext;
  std::string message;
};

// The content of `out`, the text of the file `ext`; throws UnwritableValue
// when it holds a number that no reader takes back.
inline std::string checkedtext(pio::FieldWriter& out, const char* ext) {
  if (!out.sound()) throw UnwritableValue{ext, out.fault()};
  return out.take();
}

// The message of an unwritable value in the file of `base`.
inline std::string unwritablemessage(const std::filesystem::path& base, const UnwritableValue& u) {
  return "The model holds a value that its file cannot hold: " + pio::modelFile(base, u.ext.c_str()).filename().string() +
         ", " + u.message + ".";
}

inline FileStatus writefile(const std::filesystem::path& base, const char* ext,
                            const std::string& content) {
  const std::filesystem::path path = filefor(base, ext);
  std::string error;
  // The error names the file and the system's reason.
  if (!pio::atomicWrite(path, content, &error)) return FileStatus::fail(FileStatus::Code::WriteFailed, error);
  return FileStatus::fine();
}

// The text that `text()` lays out for the file `ext`, written as writefile
// writes it; a value the file cannot hold writes nothing.
template <class Text>
FileStatus writetext(const std::filesystem::path& base, const char* ext, Text text) {
  try {
    return writefile(base, ext, text());
  } catch (const UnwritableValue& u) {
    return FileStatus::fail(FileStatus::Code::WriteFailed, unwritablemessage(base, u));
  }
}

// Files of one base replaced together: all of them or none.
struct ExtText {
  const char* ext;
  std::string text;
};
inline FileStatus writefiles(const std::filesystem::path& base, std::vector<ExtText> files) {
  std::vector<pio::FileReplacement> set;
  for (ExtText& f : files) set.push_back({filefor(base, f.ext), std::move(f.text)});
  const pio::FileSetOutcome r = pio::replaceFileSet(set);
  if (!r.ok) return FileStatus::fail(FileStatus::Code::WriteFailed, "Could not save: " + r.message);
  return FileStatus::fine();
}

}  // namespace model::detail

namespace model {

// The content of each model file as its writer writes it. Those taking a
// Model& change it as their writers do (modelfiles.h).
void tektexts(Model& m, std::string& tek, std::string& rot);
std::string gratext(Model& m);
std::string vpltext(const Model& m);
std::string knktext(Model& m);
std::string mlttext(const Model& m);
std::string lcdtext(Model& m);
// `loadcases`: the number of factors per combination (-1: the model's
// load cases).
std::string lcotext(const Model& m, int loadcases = -1);
std::string elltext(const Model& m);
std::string pattext(const Model& m);
std::string txttext(const Model& m);

}  // namespace model

namespace model::detail {

inline void capacity(const std::string& what, long long count, long long bound) {
  throw CapacityError{what + " " + std::to_string(count) + " exceeds the declared " +
                      std::to_string(bound)};
}

}  // namespace model::detail
