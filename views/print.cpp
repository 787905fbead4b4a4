#include "views/print.h"

#include <QPrinter>
#include <exception>
#include <functional>

#include "platform/ui/questions.h"
#include "platform/ui/surface.h"
#include "platform/ui/waitcursor.h"
#include "views/elementdata.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace views {

namespace {

// Puts back what the printing changed, also when a drawing routine throws.
class PrintState {
 public:
  explicit PrintState(ViewState& s)
      : s_(s), layout_(layoutof(s)), printer_(s.printer), drawscale_(s.options.drawscale) {}
  ~PrintState() {
    s_.printing = 0;
    s_.pagelegend = nullptr;
    if (s_.printer) s_.printer->covered = nullptr;
    setlayout(s_, layout_);
    s_.printer = printer_;
    s_.options.drawscale = drawscale_;
  }
  PrintState(const PrintState&) = delete;
  PrintState& operator=(const PrintState&) = delete;

 private:
  ViewState& s_;
  Layout layout_;
  pui::DrawSurface* printer_;
  double drawscale_;
};

}  // namespace

void printdrawing(ViewState& s, pui::DrawSurface& page) {
  if (!s.options.printerok) return;
  const pui::WaitCursor wait;
  const PrintState restore(s);
  s.printer = &page;
  // The page is the drawing area, at the page's own scale in both layouts.
  setlayout(s, Layout{page.scaleWidth(), page.scaleHeight(), 1, 1});
  s.options.drawscale = page.pixelsPerCm();
  s.printing = 1;
  setnodefont(s, &page);
  s.curcolor = 0;
  // What the drawing covers, for the legend to keep clear of.
  pui::Covered drawn;
  page.covered = &drawn;
  s.pagelegend = nullptr;
  drawview(s, 1);
  if (s.marks.localaxis) printallaxes(s);
  if (s.pagelegend) {
    const std::function<void()> legend = std::move(s.pagelegend);
    s.pagelegend = nullptr;
    legend();
  }
  page.covered = nullptr;
}

void printallaxes(ViewState& s) {
  if (!s.m) return;
  const int n = slotlimit(*s.m);
  for (int e = 1; e <= n; ++e) printlocalaxes(s, e);
}

void printlocalaxes(ViewState& s, int e) {
  if (!s.m || !s.options.printerok || !s.printer) return;
  const ElementAxes a = elementaxes(*s.m, e);
  if (!a.valid || !inviewset(s, 1, e)) return;
  drawaxes(s, a, 1, s.printer);
}

bool printtoprinter(ViewState& s, QPrinter& printer) {
  QString failure;
  {
    pui::PrinterSurface page(printer);
    try {
      printdrawing(s, page);
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
    if (!page.finish() && failure.isEmpty()) failure = "the printer could not be started";
  }
  if (failure.isEmpty()) return true;
  const QString where = printer.outputFileName().isEmpty()
                            ? QString("on \"%1\"").arg(printer.printerName())
                            : QString("to %1").arg(printer.outputFileName());
  pui::msgbox("The drawing could not be printed " + where + ": " + failure + ".", pui::Buttons::Ok,
              pui::Icon::Exclamation);
  return false;
}

}  // namespace views
