/*
 * Loads the normal and selected pictures of the three one-node element symbols into the view
 * state's picture arrays. Each file is looked up by name without regard to case, read whole and
 * decoded as XPM.
 */
#include "views/symbolpictures.h"

#include <string>

#include "platform/io/files.h"

namespace views {

int loadsymbolpictures(ViewState& s, const std::filesystem::path& folder) {
  // The index is the kind, and it is the slot in symbolnormal and symbolselected.
  static const char* const kNames[3] = {"spring", "gap", "link"};  // kinds 0, 1, 2
  int found = 0;
  for (int k = 0; k < 3; ++k) {
    const std::string base = std::string("symbol-") + kNames[k];
    for (int sel = 0; sel < 2; ++sel) {
      const std::string name = base + (sel ? "-selected.xpm" : ".xpm");
      const auto path = pio::findFileNoCase(folder, name);
      // Read as every file is read: a regular file only, never waited on.
      std::string bytes;
      QImage img;
      // A missing or unreadable file leaves img null.
      if (path && pio::readWholeFile(*path, bytes, nullptr, 1 << 24))
        img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "XPM");
      // The count reaches 6 only when every one of the six pictures decoded.
      if (!img.isNull()) ++found;
      (sel ? s.symbolselected : s.symbolnormal)[k] = img;
    }
  }
  return found;
}

}  // namespace views
