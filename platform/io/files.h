#pragma once
// File helpers shared by both programs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pio {

// The file `name` in `folder`, matched without regard to case ("frame.TEK"
// finds "frame.tek"). An exact match wins. Empty when there is none.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// A model file: `base` (path and base name) plus `ext`, found without regard
// to case when it exists; otherwise `base` + `ext` as given.
std::filesystem::path modelFile(const std::filesystem::path& base, std::string_view ext);

// Whole file into `out`. False when the file cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

// Replaces `path` with `content` atomically: writes a temporary file in the
// same folder, flushes it and renames it over the target. On failure the
// previous file is left as it was, the temporary is removed, and `error`
// (if given) says why.
bool atomicWrite(const std::filesystem::path& path, std::string_view content,
                 std::string* error = nullptr);

// Removes a file; a missing file is no error. False only when a file that
// exists could not be removed.
bool removeIfExists(const std::filesystem::path& path);

// The program folder: the folder of the running executable, unless the
// start-up or a test set another one.
std::filesystem::path programFolder();
void setProgramFolder(const std::filesystem::path& folder);

}  // namespace pio
