/*
 * Splits packed colours and works out the constraint symbol of a freedom code and the drawing pass
 * it belongs to.
 */
#include "views/symbols.h"

#include "views/colors.h"

namespace views {

int inversecolor(int c) {
  // Colours are packed as r + 256·g + 65536·b, one byte each, and each byte is taken out here.
  const int r = c & 255;
  const int g = (c & 65280) / 256;
  const int b = (c & 16711680) / 65536;
  return rgb(256 - r, 256 - g, 256 - b);
}

ConstraintSymbol constraintsymbol(int dof, double unitlength) {
  ConstraintSymbol s;
  // Any code outside 1..6 gives the default symbol: not valid, with zero offset.
  if (dof < 1 || dof > 6) return s;
  s.valid = true;
  s.rotation = dof > 3;
  const double len = s.rotation ? 2 * unitlength : unitlength;
  // For example, dof 5 is a rotation, and (5-1)%3 = 1 gives dy = 2·unitlength.
  switch ((dof - 1) % 3) {
    case 0: s.dx = len; break;
    case 1: s.dy = len; break;
    default: s.dz = len; break;
  }
  return s;
}

// Pass 0 takes codes above 3, and every other pass takes codes below 4.
bool inconstraintpass(int dof, int pass) { return pass == 0 ? dof > 3 : dof < 4; }

}  // namespace views
