#pragma once
// Names of files: a file found without regard to case, the files of a
// model and whose they are, the program folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pio {

// `s` with the ASCII capitals made small, as file names are compared
// without regard to case.
std::string lowerascii(std::string_view s);

// The file `name` in `folder`, matched without regard to case ("frame.TEK"
// finds "frame.tek"). An exact match wins. Empty when there is none.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// A model file: `base` (path and base name) plus `ext`, found without regard
// to case when it exists; otherwise `base` + `ext` as given. A regular file
// (a link followed) is found first; where there is none, whatever else
// stands under such a name (a folder, a device, a link that leads nowhere)
// is, so that a reader says what it is rather than take it for a missing
// file, and a writer does not put a file beside it under another case.
//
// A file whose base name is another model's (the same letters in another
// case, with a ".tek" of its own, beside a `base` with its own ".tek") is
// that model's, never this one's: two such models in one folder neither
// read nor write nor remove each other's files.
std::filesystem::path modelFile(const std::filesystem::path& base, std::string_view ext);

// Whether `name`, a file of `folder` whose name is `stem` and an extension
// in some case (or a hidden temporary "." + that), belongs to another model:
// its base name is `stem` in another case, and both that spelling and
// `stem` have a ".tek" (in any case) of their own in `folder`.
bool anothermodels(const std::filesystem::path& folder, std::string_view stem, std::string_view name);

// The program folder: the folder of the running executable, unless the
// start-up or a test set another one.
std::filesystem::path programFolder();
void setProgramFolder(const std::filesystem::path& folder);

}  // namespace pio
