#include <ground/../upper/upper.h>

int groundvalue() { return 1; }
