#pragma once
// A fresh folder for the running test in the temporary directory, the
// program files copied into a test's program folder, and derbin's program
// folder with a models folder beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/files.h"

namespace testfolders {

// <temp>/<prefix>_<suite>_<test>_<process id>, emptied and created.
inline std::filesystem::path freshFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (prefix + "_" + info->test_suite_name() + "_" + info->name() +
                                                "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Copies the named files of the folder `from` into `app`.
inline void copyFiles(const std::filesystem::path& from, const std::filesystem::path& app,
                      std::initializer_list<const char*> names) {
  for (const char* f : names)
    std::filesystem::copy_file(from / f, app / f, std::filesystem::copy_options::overwrite_existing);
}

// A derbin program folder and a models folder in a fresh folder of the
// running test.
struct DerbinFolder {
  std::filesystem::path root;    // the test's folder
  std::filesystem::path app;     // root/bin, the program folder
  std::filesystem::path models;  // root/models
};

// Makes root/bin with the program data files ("ELTYP.DAT", "ELDES.DAT",
// "decmem.DAT", "PLAT.ELM") and, unless `program` is false (the stages run
// in the test's own process), derbin and derbin-windows, as the build
// leaves them; and
// an empty root/models. `prefix` names the folder (freshFolder).
inline DerbinFolder derbinFolder(const std::string& prefix, bool program = true) {
  DerbinFolder f;
  f.root = freshFolder(prefix);
  f.app = f.root / "bin";
  f.models = f.root / "models";
  std::filesystem::create_directories(f.app);
  std::filesystem::create_directories(f.models);
  copyFiles(FEA_BIN_DIR, f.app, {"ELTYP.DAT", "ELDES.DAT", "decmem.DAT", "PLAT.ELM"});
  if (program) copyFiles(FEA_BIN_DIR, f.app, {"derbin", "derbin-windows"});
  return f;
}

// The control file "VOD.CTR" in the program folder `app`: the model's path
// and base name in quotes, then the eight run flags.
inline void writeControl(const std::filesystem::path& app, const std::string& base, const std::string& flags) {
  testfiles::writeFile(app / "VOD.CTR", "\"" + base + "\"\r\n" + flags + "\r\n");
}

}  // namespace testfolders
