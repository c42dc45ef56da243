/*
 * Runs the parse command. It takes exactly one page file, runs it through the page parser into
 * twelve monthly rows of fuel prices, and prints them on stdout as an aligned text table or as
 * JSON. An input/output failure is reported on stderr with status 2. When the command line answers
 * first, its status is returned instead.
 */
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/json_text.h"
#include "common/format_settings.h"
#include "common/prices.h"
#include "parse/feldolgoz.h"
#include "parse/in_out_error.h"
#include "parse/input_file.h"

namespace netupdate::cli {

namespace {

constexpr int kIoFailure = 2;

constexpr const char* kUsage = "usage: netupdate-cli parse FILE [--json]\n";

// Prices are shown as whole numbers; lround rounds halves away from zero, so 402.5 prints as 403.
long whole(float price) {
  return std::lround(price);
}

// Month and fuel names carry accented letters; widths count characters, not bytes.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte accented
  // letter counts once.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string padRight(const std::string& text, std::size_t width) {
  const std::size_t chars = characters(text);
  // Text as wide as the column or wider comes back unchanged, so nothing is cut off and the row
  // simply grows.
  return chars < width ? text + std::string(width - chars, ' ') : text;
}

std::string padLeft(const std::string& text, std::size_t width) {
  const std::size_t chars = characters(text);
  return chars < width ? std::string(width - chars, ' ') + text : text;
}

void printTable(const common::THaviArak& haviarak) {
  constexpr std::size_t kMonthWidth = 11;
  // One column width per fuel category, matched to kFuelCategories by index.
  constexpr std::array<std::size_t, common::kFuelCategories.size()> kPriceWidths = {14, 9, 9, 13};
  const auto& categories = common::kFuelCategories;
  std::string out = padRight("Hónap", kMonthWidth);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    out += padLeft(categories[i].megnev, kPriceWidths[i]);
  }
  out += '\n';
  for (int month = 1; month <= 12; ++month) {
    // haviarak is indexed by month number, 1 to 12, not from 0.
    const common::THaviAr& row = haviarak[month];
    out += padRight(common::formatSettings().longMonthNames[static_cast<std::size_t>(month - 1)],
                    kMonthWidth);
    for (std::size_t i = 0; i < categories.size(); ++i) {
      // Each category names its price field through a pointer to member, so one loop fills every
      // fuel column in category order.
      out += padLeft(std::to_string(whole(row.*categories[i].price)), kPriceWidths[i]);
    }
    out += '\n';
  }
  writeText(stdout, out);
}

void printJson(const common::THaviArak& haviarak) {
  Json months = Json::array();
  for (int month = 1; month <= 12; ++month) {
    const common::THaviAr& row = haviarak[month];
    months.push_back({{"month", month},
                      {"esz95", whole(row.esz95)},
                      {"gazolaj", whole(row.gazolaj)},
                      {"keverek", whole(row.keverek)},
                      {"lpg", whole(row.lpg)}});
  }
  writeText(stdout, jsonText(Json{{"months", months}}) + "\n");
}

}  // namespace

int parseCommand(const std::vector<std::string>& args) {
  CommandLine commandLine("parse", kUsage);
  bool json = false;
  std::vector<std::string> files;
  commandLine.flag("--json", json);
  commandLine.positionals(files);
  // When parse yields a status, the command ends with it before any file is touched.
  if (const std::optional<int> status = commandLine.parse(args)) return *status;
  if (files.empty()) return commandLine.usageError("FILE is missing");
  if (files.size() > 1) return commandLine.usageError("only one FILE may be given");
  const std::string& file = files.front();

  try {
    // The parser passes over a missing page or a folder in silence, as the
    // run needs; someone who names a file here wants to hear why it cannot be
    // read rather than see a table of zeros, and opening it says why.
    if (parse::namesNoFile(file)) parse::InputFile(file).close();

    common::THaviArak haviarak;
    parse::Feldolgoz(file, haviarak);
    if (json) {
      printJson(haviarak);
    } else {
      printTable(haviarak);
    }
  } catch (const parse::EInOutError& error) {
    writeText(stderr, "netupdate-cli parse: " + file + ": " + error.what() + "\n");
    // Only EInOutError becomes status 2 here; any other exception goes on to the caller.
    return kIoFailure;
  }
  return 0;
}

}  // namespace netupdate::cli
