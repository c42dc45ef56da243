/*
 * Entry point that runs the application with the edition built for it.
 */
#include <windows.h>

#include "app/build_edition.h"
#include "win32/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return netupdate::win32::runApplication(netupdate::app::buildEdition());
}
