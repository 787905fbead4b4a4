#pragma once
// File helpers shared by both programs: names, reading, replacing, and
// the lock of a file set's folder.
#include "platform/io/filenames.h"
#include "platform/io/folderlock.h"
#include "platform/io/readfile.h"
#include "platform/io/replace.h"
