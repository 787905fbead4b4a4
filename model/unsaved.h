#pragma once
// Whether the model in memory is what its files hold: what a save of it
// would change, told apart where only the cameras of the views changed,
// which a save writes with the model (the view lines of the node and
// element file) and which change no result.
#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/model.h"

namespace model {

enum class Unsaved {
  Nothing,  // a save would write what the files hold
  Views,    // only the cameras of the views
  Model,    // the model
};

// The digests of a model file set, a line per file in the order of a save
// ("-" for a file that is not there), and of the node and element file's
// lines without the views.
struct SetDigests {
  std::vector<std::string> files;
  std::string tekmodel;
};

// Of the files a save of `d` would write (`d` itself is left as it is);
// no files when it holds a value that cannot be written (the save refuses
// it, and says why).
SetDigests digestsoftexts(const Document& d);

// Of the files of the model `base` (path and base name) on disk.
SetDigests digestsondisk(const std::filesystem::path& base);

// What a save that writes `now` changes of `saved`.
Unsaved unsaved(const SetDigests& now, const SetDigests& saved);

// When the model `m` has no elements and the node and element file of
// `base` (path and base name) has some, a sentence for the question before
// the save replaces it, naming what the files hold; empty otherwise.
std::string lostelements(const Model& m, const std::filesystem::path& base);

}  // namespace model
