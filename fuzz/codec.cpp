// The text-field codec on any bytes: every kind of read either gives a
// value or throws FieldError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io/fieldio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the order of the typed reads.
  const unsigned choice = data[0];
  pio::FieldReader in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "fuzz");
  try {
    for (unsigned k = 0; !in.atEnd() && k < 100000; ++k) {
      switch ((choice + k) % 7) {
        case 0: (void)in.readDouble(); break;
        case 1: (void)in.readSingle(); break;
        case 2: (void)in.readInt(); break;
        case 3: (void)in.readString(); break;
        case 4: (void)in.readBool(); break;
        case 5: (void)in.readLine(); break;
        default: {
          pio::Field f = in.next();
          double v;
          (void)f.toNumber(v);
        }
      }
    }
  } catch (const pio::FieldError&) {
  }
  return 0;
}
