#pragma once

#include "app/edition.h"

// Included by each program's main.cpp alone: those are the only files
// compiled with NETUPDATE_YEAR, so a build for another year recompiles them
// and relinks the programs, and nothing else.
namespace netupdate::app {
namespace {

Edition buildEdition() {
  Edition edition;
#ifdef NETUPDATE_YEAR
  edition.navYear = NETUPDATE_YEAR;
#endif
  return edition;
}

}  // namespace
}  // namespace netupdate::app
