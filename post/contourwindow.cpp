/*
 * Builds the contour plot, the legend panel and the options dialog host for one window, then wires
 * them into the options hooks and the post-processing `ui` hooks as lambdas. The lambdas capture
 * references into the returned object and references to `w`, `p` and the document, so they are
 * valid only while those live. The object is deleted when the window's dialog parent is destroyed.
 * The three members are created before the hooks because the hooks bind references to them.
 */
#include "post/contourwindow.h"

#include <QGroupBox>
#include <QObject>

#include "shell/host.h"
#include "shell/menus.h"
#include "views/viewstate.h"

namespace post {

ContourWindow* attachcontour(shell::Host& w, PostProcess& p, QGroupBox* legendpanel, QComboBox* combo) {
  auto* cw = new ContourWindow;
  // Ties the lifetime of the result to the dialog parent: its destruction deletes `cw`, and with
  // it the contour, legend and options that the hooks refer to.
  QObject::connect(w.dialogparent(), &QObject::destroyed, [cw] { delete cw; });
  cw->contour = std::make_unique<Contour>(*w.viewstate);
  cw->legend = std::make_unique<LegendPanel>(legendpanel, combo, w.twipsPerPixel());
  cw->options = std::make_unique<SoptionsHost>(w.doc, *w.menus, w.dialogparent());

  Contour& c = *cw->contour;
  LegendPanel& legend = *cw->legend;
  SoptionsHost& options = *cw->options;
  model::Document& doc = w.doc;

  options.hooks.clearresults = [&p] { p.invalidate(); };
  options.hooks.showprompt = [&w] { w.textcaption(); };
  options.hooks.endmove = [&w] {
    model::Selection& sel = w.doc.selection;
    // Resets the first entry of each non-empty selection list to 0; an empty list is left alone,
    // so nothing is written past its end.
    if (!sel.selelems.empty()) sel.selelems[0] = 0;
    if (!sel.selnodes.empty()) sel.selnodes[0] = 0;
    w.addready();
    w.textcaption();
  };
  options.hooks.redraw = [&w] { w.redrawall(); };

  PostUi& ui = p.ui;
  ui.contourstress = [&c](bool deformed) {
    // A deformed display clears the contour's undeformed flag before drawing; an undeformed call
    // leaves the flag as it was.
    if (deformed) c.s.undeformed = 0;
    c.contourstress();
  };
  ui.contourdisp = [&c](int comp, bool deformed) {
    if (deformed) c.s.undeformed = 0;
    c.contourdisp(comp);
  };
  ui.drawelemstress = [&c](int e, float v1, float v2) { c.drawelemstress(1, e, v1, v2); };
  ui.displegend = [&legend, &p, &doc, &c] {
    // On the page the legend comes last, clear of the drawing.
    if (c.s.printing != 0) {
      // When printing, the panel is not touched: the contour's settings keep a callback for the
      // page legend, and that callback draws only if the `stresslegend` hook is set.
      c.s.pagelegend = [&p] {
        if (p.ui.stresslegend) p.ui.stresslegend();
      };
      return;
    }
    // The element-stress title applies only when element stresses are marked and the contour is
    // not; with both marked, the contour's title is used.
    const bool elemstress = p.marks.checked(model::Mark::ElemStress) &&
                            !p.marks.checked(model::Mark::Contour);
    legend.displegend(doc, elemstress);
  };
  ui.clearlegend = [&legend] { legend.clear(); };
  ui.setcaption = [&legend](const std::string& text) { legend.setcaption(text); };
  ui.options = [&options] { options.show(); };

  legend.setlegendcolor(doc.colors.colview);
  return cw;
}

}  // namespace post
