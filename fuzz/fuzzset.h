#pragma once
// A model file set in a folder of its own for the fuzz targets: the bundled
// example "portal" copied once, and one of its files replaced by the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/document.h"
#include "model/filecommands.h"
#include "model/startup.h"
#include "platform/io/files.h"

namespace fuzzset {

namespace fs = std::filesystem;

// The files of a model set, in the order the targets take them from their
// input.
inline constexpr const char* kExts[] = {".tek", ".rot", ".gra", ".vpl", ".knk", ".mlt",
                                        ".lcd", ".lco", ".ell", ".pat", ".txt"};

inline const fs::path& folder() {
  static const fs::path f = [] {
    // In memory where the system has such a folder: every input writes and
    // flushes a model set.
    std::error_code ec;
    const fs::path top = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = top / ("calvorn_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    // Gone when the fuzzer ends; a folder left by a crash names its process.
    static const fs::path made = dir;
    std::atexit([] {
      std::error_code gone;
      fs::remove_all(made, gone);
    });
    for (const char* name : {"ELTYP.DAT", "ELDES.DAT", "decmem.DAT"})
      fs::copy_file(fs::path(FEA_SOURCE_DIR) / "data" / name, dir / "bin" / name,
                    fs::copy_options::overwrite_existing);
    pio::setProgramFolder(dir / "bin");
    return dir;
  }();
  return f;
}

inline fs::path base() { return folder() / "portal"; }

// The base name of a set `name` in a folder of its own: a file of a set is
// looked for in its folder without regard to case, and a folder of one set
// is short to look through.
inline fs::path setbase(const std::string& name) {
  const fs::path dir = folder() / (name + "_set");
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir / name;
}

// Writes `data` as the file `ext` of the set `set`.
inline void write(const fs::path& set, const std::string& ext, const uint8_t* data, size_t size) {
  std::ofstream(set.string() + ext, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(size));
}

// Writes `data` as the file `ext` of the example's set.
inline void write(const std::string& ext, const uint8_t* data, size_t size) { write(base(), ext, data, size); }

// The example's files, then `data` as the file `ext`.
inline void put(const std::string& ext, const uint8_t* data, size_t size) {
  for (const auto& e : fs::directory_iterator(fs::path(FEA_SOURCE_DIR) / "examples"))
    if (e.path().stem() == "portal")
      fs::copy_file(e.path(), folder() / e.path().filename(), fs::copy_options::overwrite_existing);
  write(ext, data, size);
}

// A document started as the main program starts it, without windows.
inline model::Document& document() {
  static model::Document* d = [] {
    folder();
    auto* doc = new model::Document;
    model::PlainMarks marks;
    model::startup(*doc, marks, {});
    // Tables of a small declaration: every input clears and sizes them
    // again, and the examples fit.
    doc->model.modelsize = {model::Variant(), 300, 300, 300, 20, 300, 20, 4};
    model::redimmodel(*doc);
    put(".txt", nullptr, 0);
    model::openmodel(*doc, base());
    return doc;
  }();
  return *d;
}

}  // namespace fuzzset
