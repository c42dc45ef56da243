/*
 * Entry point: runs the Qt window with buildEdition's edition.
 */
#include "app/build_edition.h"
#include "qt/application.h"

int main(int argc, char** argv) {
  return netupdate::qt::runApplication(argc, argv, netupdate::app::buildEdition());
}
