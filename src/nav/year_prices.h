#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/prices.h"
#include "common/user_interface.h"
#include "download/http_client.h"
#include "nav/host_prices.h"
#include "nav/nav_site.h"

namespace netupdate::nav {

// A year's prices from NAV's current site as the window of a year build
// brings them, and as netupdate-cli reads saved pages: its download and
// parse stages.

// A saved page, read no further than the reader would take one. Throws
// parse::EInOutError when the file can't be read and ENavTableError when it
// is larger than kMaxPageBytes.
std::string readPageFile(const std::string& path);

// The download: finds the year's page from the section page of origin and,
// only once its table has been read and the host's categories can take its
// columns, writes the page into TempFile byte for byte. yearPage gets the
// page's address as soon as its link is found. Like download::OldalLetolt,
// TempFile is created first (a failure to is thrown), and any other failure
// is shown in the download error dialog, naming the address it tried, and
// gives false. `saved`, when given, hears of the page once it is in TempFile.
bool OldalLetolt(download::THttpClient& IdHTTP1, const std::string& origin, int year,
                 const std::string& TempFile, std::string& yearPage, common::UserInterface& ui,
                 const std::function<void(const NavYear&)>& saved = {});

// What the parse read and asked, for a record of the run.
struct TableRead {
  std::vector<int> months;  // those the page has rows for
  std::vector<NavColumn> columns;
  std::string question;  // empty: none was asked
  common::DialogResult answer = common::DialogResult::No;
  Pricing pricing = Pricing::None;  // the price taken where a fuel has two
};

// The parse: TempFile's table for `year` into haviarak, CNG left out. Where
// a fuel has a capped and a market price the user is asked once which to
// take: Yes takes the capped price in the months that have one, any other
// answer the market price, the capped one standing in where the market has
// none. Throws what the reader and the mapping throw.
TableRead Feldolgoz(const std::string& TempFile, int year, common::THaviArak& haviarak,
                    common::UserInterface& ui);

// The question that choice is put with.
std::string pricingQuestion(int year, const std::vector<PricingPair>& pairs);

}  // namespace netupdate::nav
