#pragma once
// The post-processing in the main window: the Post-Process menu, "Load
// Combinations ...", the combination chooser `combinationChooser` in the legend panel,
// the mode-number field, and the result layers of the view redraw.
#include <memory>

#include "post/postprocess.h"

class QComboBox;

namespace shell {
class Host;
struct ResultPanels;
}

namespace post {

struct ContourWindow;

struct PostWindow {
  std::unique_ptr<PostProcess> post;
  QComboBox* combinationChooser = nullptr;  // combination chooser inside the legend panel
  ContourWindow* contour = nullptr;  // the contour plot and legend parts
};

// Connects the post-processing to the window's menus and views and to its
// result panels. The window owns the result; call once after the window is
// built.
PostWindow* attachpost(shell::Host& w, const shell::ResultPanels& panels);

}  // namespace post
