#pragma once
// The user settings file "DEFAULTS.DAT" (71 fields, one per line) and the
// folder the settings files live in.
#include <filesystem>
#include <string>

#include "model/startup.h"

namespace model {

inline constexpr const char* kDefaultsFile = "DEFAULTS.DAT";

// The user's configuration folder for the program ($XDG_CONFIG_HOME/calvorn,
// else ~/.config/calvorn). Not created here.
std::filesystem::path configfolder();

// Whether files can be created in a folder.
bool folderwritable(const std::filesystem::path& folder);

// Settings files live in the program folder. When that folder cannot be
// written, they go to the configuration folder instead, and a copy found
// there is read first.
std::filesystem::path settingsreadpath(const std::filesystem::path& programfolder,
                                       const std::string& name);
struct SettingsTarget {
  std::filesystem::path file;
  bool fallback = false;  // the configuration folder stands in for the program folder
};
SettingsTarget settingswritepath(const std::filesystem::path& programfolder, const std::string& name);

// The 71 fields from the current values and check marks.
std::string defaultstext(const Document& p, const MenuMarks& menus);

// Writes the settings file (replacing it atomically). False with a reason
// when it could not be written; the previous file is then left intact.
bool savedefaults(const Document& p, const MenuMarks& menus, const std::filesystem::path& file,
                  std::string* error = nullptr);

// Reads the settings file and applies it. Nothing is applied unless all 71
// fields read correctly; false with a reason otherwise.
bool readdefaults(Document& p, MenuMarks& menus, const std::filesystem::path& file,
                  std::string* error = nullptr);

}  // namespace model
