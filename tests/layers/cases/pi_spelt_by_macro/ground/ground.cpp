#include "ground/ground.h"

#include <cmath>

int groundvalue() { return static_cast<int>(M_PI) - 2; }
