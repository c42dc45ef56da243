/*
 * Gets NAV's price table either by fetching the requested year's page from the site or by reading
 * a saved page file, and checks year text typed on the command line.
 */
#include "cli/nav_source.h"

#include "download/http_client.h"
#include "nav/nav_site.h"
#include "nav/year_prices.h"

namespace netupdate::cli {

NavRead readNav(const NavSource& source) {
  if (source.year) {
    download::THttpClient client;
    nav::NavYear found = nav::findNavYear(client, nav::navOrigin(), *source.year);
    return {std::move(found.page.url), std::move(found.page.body), std::move(found.table)};
  }
  // The path as given stands in as the url, and the table is read with no year passed in.
  NavRead read{source.file, nav::readPageFile(source.file), {}};
  read.table = nav::readNavTable(read.body, std::nullopt);
  return read;
}

std::optional<int> parseYear(const std::string& text) {
  // Only four digits with no leading zero pass: "2026" gives 2026, while "0999" and "202" give
  // nullopt.
  if (text.size() != 4 || text[0] == '0') return std::nullopt;
  int year = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  return year;
}

}  // namespace netupdate::cli
