#include "apps/calvorn/settingswindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "editing/dispatch.h"
#include "platform/ui/fonts.h"
#include "platform/ui/surface.h"
#include "platform/ui/viewbox.h"
#include "post/contour.h"
#include "post/contourwindow.h"
#include "post/legend.h"
#include "post/legendprint.h"
#include "post/postwindow.h"
#include "shell/host.h"
#include "shell/menus.h"
#include "views/colordialog.h"
#include "views/print.h"
#include "views/symboldialog.h"
#include "views/viewstate.h"

namespace calvorn {

using views::ViewState;

namespace {

// The legend's labels in a font and a colour.
void legendfont(const QFont& font, const QColor& color, const QList<QWidget*>& labels) {
  for (QWidget* t : labels) {
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, color);
    t->setPalette(pal);
    t->setFont(font);
  }
}

// The printed legend of the result on show, placed as the panel `panel`
// sits in view 1 of size `view` and kept clear of what `drawn` holds.
post::PrintedLegend printedlegend(const model::Document& doc, const post::PostWindow& pw, const QRect& panel,
                                  const QSize& view, const pui::Covered* drawn) {
  const post::PostProcess& p = *pw.post;
  post::PrintedLegend l;
  l.contourtype = doc.results.shown.contourtype;
  const bool elemstress = p.marks.checked(model::Mark::ElemStress) &&
                          !p.marks.checked(model::Mark::Contour);
  l.title = post::legendtitle(doc.results.shown, elemstress);
  if (pw.contour && pw.contour->legend) l.kind = pw.contour->legend->kindLabel->text().toStdString();
  if (pw.combinationChooser) l.combination = pw.combinationChooser->currentText().toStdString();
  l.dispmin = doc.results.shown.min;
  l.dispmax = doc.results.shown.max;
  for (int k = 0; k < 10; ++k) l.colors[k] = post::resultcolor(doc.model, k);
  l.fontsize = doc.options.nodefontsize;
  l.left = panel.left();
  l.top = panel.top();
  l.width = panel.width();
  l.height = panel.height();
  l.viewwidth = view.width();
  l.viewheight = view.height();
  l.drawn = drawn;
  return l;
}

}  // namespace

SettingsWindow* attachviewsettings(shell::Host& w, const ViewSettingsParts& parts, post::PostWindow* pw) {
  auto* sw = new SettingsWindow;
  QObject::connect(w.dialogparent(), &QObject::destroyed, [sw] { delete sw; });
  ViewState& s = *w.viewstate;
  model::Document& doc = w.doc;
  post::LegendPanel* legend = pw && pw->contour ? pw->contour->legend.get() : nullptr;
  // The labels that show the legend: the panel's and the legend's own.
  QList<QWidget*> labels;
  if (parts.panels.legend) labels << parts.panels.legend;
  if (legend) labels << legend->titleLabel << legend->kindLabel << legend->combinationLabel;

  shell::Commands& c = *w.menus->commands;
  c.sethandler("settings.colors", [&w, &doc, labels] {
    views::Colorset dialog(doc.colors, w.dialogparent());
    dialog.hooks.layout = [&w] { w.layoutviews(); };
    // The element-label font and colour.
    dialog.hooks.legendfont = [&doc, labels] {
      const model::Options& o = doc.options;
      legendfont(pui::toQFont({QString::fromStdString(o.elemfontname), o.elemfontsize, o.elemfontbold,
                               o.elemfontitalic}),
                 pui::toQColor(doc.colors.colelemlabels), labels);
    };
    dialog.hooks.redraw = [&w] { w.redrawall(); };
    dialog.exec();
  });
  c.sethandler("settings.symbols", [&w, &s] {
    views::Symbols dialog(s, w.dialogparent());
    dialog.exec();
  });
  if (parts.printdrawing) *parts.printdrawing = [&s](QPrinter& printer) { views::printtoprinter(s, printer); };

  sw->viewcontrol = std::make_unique<views::ViewControlHost>(s, w.dialogparent());
  views::ViewControlHooks& h = sw->viewcontrol->hooks;
  h.setoneview = parts.setoneview;
  h.setfourview = parts.setfourview;
  h.setscrollbars = parts.setscrollbars;
  h.showprompt = [&w] { w.textcaption(); };
  h.startelementpick = [&w](const std::string& qualifier) {
    editing::startelementpick(*w.menus, w.doc.input, qualifier);
  };
  views::ViewControlHost* host = sw->viewcontrol.get();
  c.sethandler("view.viewset", [host] { host->show(); });

  if (pw && pw->post) {
    const shell::ResultPanels panels = parts.panels;
    pw->post->ui.stresslegend = [&s, &doc, pw, panels] {
      if (!s.printer || !s.options.printerok || s.printing == 0 || !panels.legend || !panels.view1) return;
      post::stresslegend(*s.printer, printedlegend(doc, *pw, panels.legend->geometry(), panels.view1->size(),
                                                   s.printer->covered));
    };
  }
  return sw;
}

}  // namespace calvorn
