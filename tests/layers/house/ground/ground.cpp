#include "ground/ground.h"

int groundvalue() { return 1; }
