#pragma once
// The program-wide settings of the general options dialog, apart from the
// dialog: reading them from the document, the typed fields back into
// numbers, and the colour of the light swatch.
#include <array>
#include <string>
#include <vector>

#include "model/document.h"

namespace shell {

struct GeneralOptions {
  std::array<bool, 3> redraw{true, true, true};  // after edit, delete, move
  bool shadingon = true;
  int lightcolor = 0;       // 0 grey, 1 red, 2 green, 3 blue
  int lightintensity = 255; // 0 to 255
  double lightazimuth = -30, lightelevation = 50;  // degrees
  bool automergenodes = true, automergeelems = false;
  double mergetol = 0.001;
  int renumber = 1;  // renumber the nodes before a save (0 or 1)

  bool operator==(const GeneralOptions&) const = default;
};

GeneralOptions generaloptions(const model::Document& d);
void storegeneraloptions(model::Document& d, const GeneralOptions& o);

// A number as the dialog's fields show it.
std::string optiontext(double v);

// The typed texts of the numeric fields.
struct OptionTexts {
  std::string mergetol, azimuth, elevation;
};

// Takes the typed texts into `o`. A text that is no number leaves its value
// as it was; for the merge tolerance, which must also not be negative, the
// returned message says so (the angles stay silently). Empty when every
// text was taken.
std::string readoptiontexts(const OptionTexts& t, GeneralOptions& o);

// The light swatch: every component 255 less the intensity, the component
// of a coloured light full. A colour number red + 256 green + 65536 blue.
int lightswatch(int lightcolor, int intensity);

}  // namespace shell
