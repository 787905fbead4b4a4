#pragma once
// A fresh folder for the running test in the temporary directory, and the
// program files copied into a test's program folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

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

}  // namespace testfolders
