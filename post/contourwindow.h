#pragma once
// The contour plot, the line-element colouring, the legend panel and the
// post-processing options dialog in the main window.
#include <memory>

#include "post/contour.h"
#include "post/legendpanel.h"
#include "post/postprocess.h"
#include "post/soptions.h"

class QComboBox;

namespace shell {
class Main;
}

namespace post {

struct ContourWindow {
  std::unique_ptr<Contour> contour;
  std::unique_ptr<LegendPanel> legend;
  std::unique_ptr<SoptionsHost> options;
};

// Fills the drawing, legend and options hooks of the post-processing `p`
// of window `w`; `combo` is the combination chooser, placed in the legend
// panel. The window owns the result.
ContourWindow* attachcontour(shell::Main& w, PostProcess& p, QComboBox* combo);


}  // namespace post
