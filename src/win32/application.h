#pragma once

#include "app/edition.h"

namespace netupdate::win32 {

// The whole process: the command line, the window and its run sequence, the
// event loop; returns the exit code.
int runApplication(const app::Edition& edition);

}  // namespace netupdate::win32
