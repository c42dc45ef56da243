/*
 * Download and parse stages for one year's NAV fuel prices. OldalLetolt finds the year's page and
 * checks that the host can take both its capped and its market columns. Only then does it write
 * the page into TempFile. Feldolgoz reads that file back through readPageFile, asks once which
 * price to take where a fuel has two, and maps the table into the host's monthly prices.
 * pricingQuestion builds the text of that one question.
 */
#include "nav/year_prices.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/error.h"
#include "download/oldal_letolt.h"
#include "nav/nav_site.h"
#include "parse/input_file.h"

namespace netupdate::nav {

std::string readPageFile(const std::string& path) {
  // One byte past the reader's limit tells a page too big without holding
  // a file of any size.
  constexpr std::size_t kLimit = kMaxPageBytes + 1;
  parse::InputFile file(path);
  std::string body;
  char block[65536];
  // Stops at end of file or once body holds kLimit bytes. A file of exactly kMaxPageBytes is read
  // whole and passes; a longer one stops at kMaxPageBytes + 1 bytes and fails the check below.
  while (body.size() < kLimit) {
    // Asks only for what still fits under kLimit, so body never grows past it.
    const std::size_t got = file.read(block, std::min(sizeof block, kLimit - body.size()));
    if (got == 0) break;
    body.append(block, got);
  }
  file.close();
  if (body.size() > kMaxPageBytes) {
    throw ENavTableError("The page has more than " + std::to_string(kMaxPageBytes) +
                         " bytes (8 MiB); a page that big is not read.");
  }
  return body;
}

bool OldalLetolt(download::THttpClient& IdHTTP1, const std::string& origin, int year,
                 const std::string& TempFile, std::string& yearPage, common::UserInterface& ui,
                 const std::function<void(const NavYear&)>& saved) {
  std::optional<NavYear> kept;
  const auto fetch = [&](download::ByteSink& page, std::string& address) {
    NavYear found = findNavYear(IdHTTP1, origin, year, [&](const std::string& url) {
      // Runs as soon as the link is found, before the page arrives, so a failure while fetching it
      // is reported under its address.
      address = url;
      yearPage = url;
    });
    address = found.page.url;
    yearPage = found.page.url;
    // Columns the host can't take are the page's fault, found before the
    // page is saved, not after the person has been asked anything.
    hostPrices(found.table, Pricing::Capped);
    hostPrices(found.table, Pricing::Market);
    // Reached only after both mappings above have returned, so a page the host can't take is never
    // written.
    page.write(found.page.body.data(), found.page.body.size());
    // Kept only after the write; saved hears of it at the end, and only when the whole download
    // reported success.
    if (saved) kept = std::move(found);
  };
  // The site's errors name the page and, under them, the cause.
  const auto describe = [](const std::exception& error) { return common::causeChain(error); };
  const bool done = download::OldalLetolt(TempFile, navSectionUrl(origin), fetch, describe, ui);
  if (done && kept) saved(*kept);
  return done;
}

TableRead Feldolgoz(const std::string& TempFile, int year, common::THaviArak& haviarak,
                    common::UserInterface& ui) {
  const NavTable table = readNavTable(readPageFile(TempFile), year);
  // Defaults for a table where no fuel has two prices: no question, answer No, Pricing::None.
  TableRead read{table.monthsFound(), table.columns, {}, common::DialogResult::No, Pricing::None};
  const std::vector<PricingPair> pairs = pricingPairs(table);
  if (!pairs.empty()) {
    read.question = pricingQuestion(year, pairs);
    read.answer = ui.confirm(read.question);
    // Any answer but Yes, Cancel included, takes the market price.
    read.pricing = read.answer == common::DialogResult::Yes ? Pricing::Capped : Pricing::Market;
  }
  // Pricing::None is passed on as Market.
  haviarak = hostPrices(table, read.pricing == Pricing::Capped ? Pricing::Capped : Pricing::Market);
  return read;
}

std::string pricingQuestion(int year, const std::vector<PricingPair>& pairs) {
  std::string text = "A NAV " + std::to_string(year) +
                     ". évi üzemanyagár-táblázata ezeknél az üzemanyagoknál két árat ad meg:"
                     "\r\n\r\n";
  for (const PricingPair& pair : pairs) {
    text += pair.category + ": „" + pair.capped + "” és „" + pair.market + "”\r\n";
  }
  // The buttons are the confirmation dialog's, whose labels are not Hungarian.
  return text + "\r\n„" + common::buttonText(common::kYesButton) +
         "” gomb: az első, hatósági (védett) árat rögzíti azokban a hónapokban, amelyekre "
         "van ilyen, a többi hónapban a piaci árat.\r\n„" +
         common::buttonText(common::kNoButton) +
         "” gomb: a második, piaci árat rögzíti, és csak ahol az nincs, ott a hatósági "
         "(védett) árat.\r\n\r\n"
         "A hatósági (védett) árat kívánja rögzíteni?";
}

}  // namespace netupdate::nav
