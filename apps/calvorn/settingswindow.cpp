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
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menucommands.h"
#include "views/colordialog.h"
#include "views/print.h"
#include "views/symboldialog.h"
#include "views/viewstate.h"
#include "views/viewwidgets.h"

namespace calvorn {

using views::ViewState;

namespace {

// The legend panel's labels in the element-label colour and font.
void legendfont(shell::Main& w, post::LegendPanel* legend) {
  const model::Options& o = w.doc.options;
  const QFont font = pui::toQFont({QString::fromStdString(o.elemfontname), o.elemfontsize, o.elemfontbold,
                                   o.elemfontitalic});
  QList<QWidget*> targets{w.resultpanels().legend};
  if (legend) targets << legend->titleLabel << legend->kindLabel << legend->combinationLabel;
  for (QWidget* t : targets) {
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, pui::toQColor(w.doc.colors.colelemlabels));
    t->setPalette(pal);
    t->setFont(font);
  }
}

void printedlegend(shell::Main& w, post::PostWindow& pw) {
  ViewState& s = *w.viewstate;
  if (!s.printer || !s.options.printerok || s.printing == 0) return;
  const model::Document& doc = w.doc;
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
  const shell::ResultPanels panels = w.resultpanels();
  const QRect panel = panels.legend->geometry();  // pixels of view 1
  l.left = panel.left();
  l.top = panel.top();
  l.width = panel.width();
  l.height = panel.height();
  l.viewwidth = panels.view1->width();
  l.viewheight = panels.view1->height();
  l.drawn = s.printer->covered;
  post::stresslegend(*s.printer, l);
}

}  // namespace

SettingsWindow* attachviewsettings(shell::Main& w, post::PostWindow* pw) {
  auto* sw = new SettingsWindow;
  QObject::connect(&w, &QObject::destroyed, [sw] { delete sw; });
  ViewState& s = *w.viewstate;
  post::LegendPanel* legend = pw && pw->contour ? pw->contour->legend.get() : nullptr;

  shell::Commands& c = *w.menus->commands;
  c.sethandler("settings.colors", [&w, legend] {
    views::Colorset dialog(w.doc.colors, &w);
    dialog.hooks.layout = [&w] { w.layoutviews(); };
    dialog.hooks.legendfont = [&w, legend] { legendfont(w, legend); };
    dialog.hooks.redraw = [&w] { w.redrawall(); };
    dialog.exec();
  });
  c.sethandler("settings.symbols", [&w, &s] {
    views::Symbols dialog(s, &w);
    dialog.exec();
  });
  w.files->printdrawing = [&s](QPrinter& printer) { views::printtoprinter(s, printer); };

  sw->viewcontrol = std::make_unique<views::ViewControlHost>(s, &w);
  views::ViewControlHooks& h = sw->viewcontrol->hooks;
  h.setoneview = [&w] { w.setoneview(); };
  h.setfourview = [&w] { w.setfourview(); };
  h.setscrollbars = [&w] {
    if (w.viewwidgets) w.viewwidgets->setscrollbars();
  };
  h.showprompt = [&w] { w.textcaption(); };
  h.startelementpick = [&w](const std::string& qualifier) {
    editing::startelementpick(*w.menus, w.doc.input, qualifier);
  };
  views::ViewControlHost* host = sw->viewcontrol.get();
  c.sethandler("view.viewset", [host] { host->show(); });

  if (pw && pw->post) pw->post->ui.stresslegend = [&w, pw] { printedlegend(w, *pw); };
  return sw;
}

}  // namespace calvorn
