// The result readers on any bytes beside the example model.
#include "fuzzset.h"
#include "model/filecommands.h"
#include "post/resultreaders.h"

// The first byte mod 5 picks the result file and its high nibble a count; the rest of the input
// becomes that file beside the example model.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const exts[] = {".RVP", ".EIG", ".KRT", ".NSR", ".LES"};
  if (size == 0) return 0;
  const std::string ext = exts[data[0] % 5];
  model::Document& d = fuzzset::document();
  fuzzset::write(ext, data + 1, size - 1);
  // A first byte of 0x25 picks .KRT (37 % 5 = 2) and a row for 1 + 2 % 3 = 3.
  const std::vector<float> row = post::combrow(d.model, 1 + (data[0] >> 4) % 3);
  if (ext == ".RVP") post::readrvp(d, fuzzset::base(), row);
  if (ext == ".EIG") post::readeig(d, fuzzset::base(), 1 + (data[0] >> 4) % 4);
  if (ext == ".KRT") post::readkrt(d, fuzzset::base(), row);
  if (ext == ".NSR" || ext == ".LES") post::readstresses(d, fuzzset::base(), ext, row);
  return 0;
}
