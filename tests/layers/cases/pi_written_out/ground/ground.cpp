#include "ground/ground.h"

int groundvalue() { return static_cast<int>(1.5707963267948966 * 2) - 2; }
