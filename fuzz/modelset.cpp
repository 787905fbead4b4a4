// The readers of the model file set on any bytes: the first byte chooses
// the file, the rest is its content, read into the tables of a document
// that earlier inputs have left as they left them. No crash, no sanitizer
// report, no hang; every index is checked against the tables.
#include "fuzzset.h"
#include "model/filecommands.h"
#include "model/modelfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  model::Document& d = fuzzset::document();
  model::Model& m = d.model;
  const int k = data[0] % 11;
  fuzzset::write(fuzzset::kExts[k], data + 1, size - 1);
  const fuzzset::fs::path base = fuzzset::base();
  switch (k) {
    case 0: model::readtek(m, base); break;
    case 1: model::readrot(m, base); break;
    case 2: model::readgra(m, base); break;
    case 3: model::readvpl(m, base); break;
    case 4: model::readknk(m, base); break;
    case 5: model::readmlt(m, base); break;
    case 6: model::readlcd(m, base); break;
    case 7: model::readlco(m, base); break;
    case 8: model::readell(m, base); break;
    case 9: model::readpat(m, base); break;
    default: model::readtxt(m, base); break;
  }
  // A second model from the same files: its nodes, elements and groups.
  if (data[0] & 0x80) model::insertmodel(d, base);
  return 0;
}
