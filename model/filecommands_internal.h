#pragma once
// What the open, the save and the other commands on the model file set
// share: the digests of the files, the folder named in messages, the wait
// for the folder's lock with its question.

#include <filesystem>
#include <string>
#include <vector>

#include "model/filecommands.h"
#include "model/model.h"
#include "platform/io/files.h"

namespace model::detail {

// One line of the digests of the model files: the extension and the
// file's digest, "-" for a file that does not exist.
std::string digestline(const std::string& ext, const std::string* content);

// The folder of the model `base` as messages name it (the current folder
// for a bare name).
std::string folderof(const std::filesystem::path& base);

// `base` as an absolute path, to tell whether two names are one place.
std::string sameplace(const std::filesystem::path& base);

// How calvorn waits for the folder of `base` that another process holds:
// the wait is shown as it goes (the model's waiting hook), and after each
// lockPatience() the user is asked whether to wait on (`what` is waiting:
// "The open", "The save"); `asked` is set once a question was put or the
// user gave the wait up.
pio::LockWait askingwait(const Model& m, const std::filesystem::path& base, const char* what, bool& asked);

// What a recovery from the save journal did, in a sentence for the user;
// where it could not be done, what to do, ending as `by` says.
std::string recoverytext(const pio::FileSetRecovery& r, const std::filesystem::path& base, RecoveryBy by);

// Says in one message what the readers told of, when they told anything.
void sayread(const Model& m, const std::vector<std::string>& notices);

// The message of a size of the declaration that a model exceeds.
std::string largemessage(const std::string& what);

}  // namespace model::detail
