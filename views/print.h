#pragma once
// Printing of the drawing: view 1 on one page, centred, at one centimetre
// per scaled model unit, through the same drawing routines as the screen,
// with the local axes of the elements when Settings > "Local Axis" is on.
#include <QString>

class QPrinter;

namespace pui {
class DrawSurface;
}

namespace views {

struct ViewState;

// Draws view 1 on `page` (nothing while printer output is not allowed).
// The page becomes the drawing area: its printable size in centimetres,
// scales 1, its pixels per centimetre for the filled polygons, also in the
// four-view layout. Every way out, an exception from the page included,
// puts back the print switch, the layout and the printer of the views.
// Does not end the page.
void printdrawing(ViewState& s, pui::DrawSurface& page);
// The local axes of every element shown in view 1, on the printer.
void printallaxes(ViewState& s);
// The local axes of element e on the printer when view 1 shows it: the
// axes the screen draws, the element's own rotation included.
void printlocalaxes(ViewState& s, int e);

// Prints the drawing on a printer that has been set up, as one document of
// one page. A printer that cannot be started, or a failure while drawing,
// is reported in a message; returns whether the page was printed.
bool printtoprinter(ViewState& s, QPrinter& printer);

}  // namespace views
