// The foreign importers on any bytes: the first byte chooses the format
// (DXF drawing, COSMOS deck, COSMOS/M model file, MOSES, PLY), the rest is
// the file. No crash, no sanitizer report, no hang; an import that went
// through gives a model that saves and opens again.
#include <cstdlib>
#include <string_view>

#include "exchange/cosmos.h"
#include "exchange/dxf.h"
#include "exchange/moses.h"
#include "exchange/ply.h"
#include "fuzzset.h"
#include "geometry/patchmesh.h"
#include "model/filecommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  model::Document& d = fuzzset::document();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  model::clearmodel(d);
  exchange::ExchangeResult r;
  switch (data[0] % 5) {
    case 0: {
      // Into the temporary tables, pasted by the user later.
      exchange::importdxftext(d, text, "fuzz.dxf", geometry::meshimportedpatch);
      return 0;
    }
    case 1: r = exchange::readinptext(d, text, "fuzz.inp"); break;
    case 2: r = exchange::readmodtext(d, text, "fuzz.mod"); break;
    case 3: r = exchange::readmosestext(d, text, "fuzz.ppo"); break;
    default: r = exchange::readplytext(d, text, "fuzz.ply"); break;
  }
  if (!r.ok) return 0;
  static const fuzzset::fs::path saved = fuzzset::setbase("imported");
  d.model.analysis.renumber = 0;
  if (!model::savemodel(d, saved).ok()) return 0;  // said why; nothing written
  if (!model::openmodel(d, saved).opened()) std::abort();
  return 0;
}
