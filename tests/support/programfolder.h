#pragma once
// A program folder of its own for each test: the program data files copied
// into a temporary folder, and a configuration folder beside it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/startup.h"
#include "platform/io/files.h"

namespace fs = std::filesystem;

class ProgramFolder : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    root = fs::path(tmp.path().toStdString());
    app = root / "bin";
    fs::create_directories(app);
    for (const char* f : {"ELTYP.DAT", "ELDES.DAT", "decmem.DAT"})
      fs::copy_file(fs::path(FEA_DATA_DIR) / f, app / f);
    savedProgramFolder = pio::programFolder();
    pio::setProgramFolder(app);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    savedConfig = old ? old : "";
    hadConfig = old != nullptr;
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  }
  void TearDown() override {
    pio::setProgramFolder(savedProgramFolder);
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  // Collects the messages of the model layer.
  void listen(model::Document& p) {
    p.model.hooks.message = [this](const std::string& t, model::MessageIcon) { messages.push_back(t); };
  }

  void writefile(const fs::path& f, const std::string& text) {
    FILE* out = std::fopen(f.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  QTemporaryDir tmp;
  fs::path root, app;
  std::vector<std::string> messages;

 private:
  fs::path savedProgramFolder;
  std::string savedConfig;
  bool hadConfig = false;
};

// The same with a models folder beside the program's.
class ModelsFolder : public ProgramFolder {
 public:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (HasFatalFailure()) return;
    models = root / "models";
    fs::create_directories(models);
  }

  fs::path models;
};
