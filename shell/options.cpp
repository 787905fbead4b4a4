#include "shell/options.h"

#include <algorithm>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace shell {

GeneralOptions generaloptions(const model::Document& d) {
  GeneralOptions o;
  o.redraw = d.options.redraw;
  o.shadingon = d.options.shadingon;
  o.lightcolor = std::clamp(d.options.lightcolor, 0, 3);
  o.lightintensity = std::clamp(static_cast<int>(d.options.lightintensity), 0, 255);
  o.lightazimuth = d.options.lightazimuth;
  o.lightelevation = d.options.lightelevation;
  o.automergenodes = d.options.automergenodes;
  o.automergeelems = d.options.automergeelems;
  o.mergetol = d.options.mergetol;
  o.renumber = d.model.analysis.renumber != 0 ? 1 : 0;
  return o;
}

void storegeneraloptions(model::Document& d, const GeneralOptions& o) {
  d.options.redraw = o.redraw;
  d.options.shadingon = o.shadingon;
  d.options.lightcolor = o.lightcolor;
  d.options.lightintensity = o.lightintensity;
  d.options.lightazimuth = o.lightazimuth;
  d.options.lightelevation = o.lightelevation;
  d.options.automergenodes = o.automergenodes;
  d.options.automergeelems = o.automergeelems;
  d.options.mergetol = o.mergetol;
  d.model.analysis.renumber = o.renumber;
}

std::string optiontext(double v) { return pio::fieldDouble(v); }

std::string readoptiontexts(const OptionTexts& t, GeneralOptions& o) {
  std::string refusal;
  double v = 0;
  // A negative tolerance merges nothing and could not be read back from
  // the settings file: it is refused like a text that is no number.
  if (!pio::parseNumber(t.mergetol, v))
    refusal = "The merge tolerance " + pio::quotedStart(t.mergetol) + " is not a number.";
  else if (v < 0)
    refusal = "The merge tolerance " + pio::quotedStart(t.mergetol) + " is negative.";
  else
    o.mergetol = v;
  if (!refusal.empty()) refusal += " The tolerance stays " + optiontext(o.mergetol) + ".";
  if (pio::parseNumber(t.azimuth, v)) o.lightazimuth = v;
  if (pio::parseNumber(t.elevation, v)) o.lightelevation = v;
  return refusal;
}

int lightswatch(int lightcolor, int intensity) {
  const int shade = 255 - std::clamp(intensity, 0, 255);
  int r = shade, g = shade, b = shade;
  if (lightcolor == 1) r = 255;
  if (lightcolor == 2) g = 255;
  if (lightcolor == 3) b = 255;
  return model::rgbcolor(r, g, b);
}

}  // namespace shell
