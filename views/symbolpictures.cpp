#include "views/symbolpictures.h"

#include "platform/io/files.h"

namespace views {

int loadsymbolpictures(ViewState& s, const std::filesystem::path& folder) {
  static const char* const kNames[3] = {"spring", "gap", "link"};  // kinds 0, 1, 2
  int found = 0;
  for (int k = 0; k < 3; ++k) {
    const std::string base = std::string("symbol-") + kNames[k];
    for (int sel = 0; sel < 2; ++sel) {
      const std::string name = base + (sel ? "-selected.xpm" : ".xpm");
      const auto path = pio::findFileNoCase(folder, name);
      QImage img;
      if (path) img.load(QString::fromStdString(path->string()), "XPM");
      if (!img.isNull()) ++found;
      (sel ? s.symbolselected : s.symbolnormal)[k] = img;
    }
  }
  return found;
}

}  // namespace views
