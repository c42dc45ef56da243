/*
 * Picks the subcommand named by the first argument and passes the remaining arguments to its
 * handler, returning that handler's exit status. With no command, the usage goes to stderr and the
 * exit is kUsageError. An unknown command does the same after naming it. A std::exception that
 * escapes a handler is printed with the program prefix and gives status 70.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/build_edition.h"
#include "cli/commands.h"
#include "cli/console.h"

namespace {

constexpr const char* kUsage =
    "usage: netupdate-cli parse FILE [--json]\n"
    "       netupdate-cli fetch URL FILE [URL FILE ...]\n"
    "       netupdate-cli sync DATABASE USER PASSWORD [SERVER] --page FILE\n"
    "                          [--answer yes|no] [--dry-run]\n"
    "       netupdate-cli sync DATABASE USER PASSWORD [SERVER] --nav YEAR | --nav-page FILE\n"
    "                          [--pricing capped|market] [--answer yes|no] [--dry-run]\n"
    "       netupdate-cli check [DATABASE USER PASSWORD [SERVER]] [--json] [--no-network]\n"
    "                           [--nav YEAR]\n"
    "       netupdate-cli nav YEAR [--json] [--save FILE]\n"
    "       netupdate-cli nav --page FILE [--json]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace netupdate::cli;
  useBinaryStandardStreams();
  const std::vector<std::string> arguments = programArguments(argc, argv);
  if (arguments.size() < 2) {
    writeText(stderr, kUsage);
    return kUsageError;
  }
  const std::string& command = arguments[1];
  // Asked for, the usage is the answer, not a complaint.
  if (command == "-h" || command == "--help") {
    writeText(stdout, kUsage);
    return 0;
  }
  // Drops the program name and the command itself, so each handler sees only its own arguments.
  const std::vector<std::string> args(arguments.begin() + 2, arguments.end());
  try {
    if (command == "parse") return parseCommand(args);
    if (command == "fetch") return fetchCommand(args);
    if (command == "sync") return syncCommand(args);
    if (command == "check") return checkCommand(args, netupdate::app::buildEdition());
    if (command == "nav") return navCommand(args);
  } catch (const std::exception& error) {
    writeText(stderr, std::string("netupdate-cli: ") + error.what() + "\n");
    return 70;
  }
  // Reached only when no command matched, since every match returns.
  writeText(stderr, "netupdate-cli: unknown command \"" + command + "\"\n" + kUsage);
  return kUsageError;
}
