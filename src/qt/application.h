#pragma once

#include "app/edition.h"

namespace netupdate::qt {

// The whole process: start-up, the window's event loop, and the exit code
// the host application reads.
int runApplication(int argc, char** argv, const app::Edition& edition);

}  // namespace netupdate::qt
