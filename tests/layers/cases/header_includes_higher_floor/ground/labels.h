#pragma once

#include "upper/upper.h"

// No source of its library includes this header.
constexpr int groundlabel = 2;
