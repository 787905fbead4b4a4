// The result readers of the report sections.
#include "post/reportwriter.h"

namespace post::report {

bool Writer::readforces(int) { return false; }
bool Writer::readstresses(int, bool, bool, bool) { return false; }

}  // namespace post::report
