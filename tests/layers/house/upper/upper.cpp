#include "upper/upper.h"

#include "ground/ground.h"

int uppervalue() { return groundvalue() + groundlabel; }
