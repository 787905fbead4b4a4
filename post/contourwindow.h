#pragma once
// The contour plot, the line-element colouring, the legend panel and the
// post-processing options dialog in the main window.
#include <memory>

#include "post/contour.h"
#include "post/legendpanel.h"
#include "post/postprocess.h"
#include "post/soptions.h"

class QComboBox;
class QGroupBox;

namespace shell {
class Host;
}

namespace post {

struct ContourWindow {
  std::unique_ptr<Contour> contour;
  std::unique_ptr<LegendPanel> legend;
  std::unique_ptr<SoptionsHost> options;
};

// Fills the drawing, legend and options hooks of the post-processing `p`
// of window `w`; the legend fills `legendpanel`, where `combo`, the
// combination chooser, is placed. The window owns the result; the views
// give the legend their colour through `legend->setlegendcolor`.
ContourWindow* attachcontour(shell::Host& w, PostProcess& p, QGroupBox* legendpanel, QComboBox* combo);


}  // namespace post
