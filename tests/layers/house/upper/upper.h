#pragma once

#include "ground/labels.h"

int uppervalue();
