/*
 * Reads one year's fuel-price table from a NAV page. readNavTable first caps the page size, then
 * looks for the year's table in the raw markup and, failing that, in each block of escaped markup
 * the page carries; the scan result goes to a single-use TableReading. That reader refuses joined
 * or nested cells and oversized cells or rows, maps each header cell to a fuel and pricing, lets
 * only whole-width note rows pass, then fills each month's prices per column. Every refusal is an
 * ENavTableError naming the table, column or row, with quoted cell text cut to a readable length.
 */
#include "nav/nav_table.h"

#include <map>
#include <utility>

#include "nav/cell_values.h"
#include "nav/page_forms.h"
#include "nav/table_scanner.h"

namespace netupdate::nav {

namespace {

// Indexed by month number minus one; used only to name months in messages.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "január", "február",   "március",    "április", "május",    "június",
    "július", "augusztus", "szeptember", "október", "november", "december"};

// Cell text quoted in a message, cut short (on a character boundary) so a
// page full of junk gives a readable line.
std::string quoted(std::string_view text) {
  // When text is longer than 80 bytes, the cut backs off past UTF-8 continuation bytes (10xxxxxx):
  // if byte 80 is the second byte of "á", the cut moves to 79 so the character is dropped whole
  // rather than split.
  constexpr std::size_t kLongest = 80;
  if (text.size() <= kLongest) return "\"" + std::string(text) + "\"";
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "…\"";
}

// Header cell 0 is the year cell, so the first price column (index 1) is called "column 2",
// counting as a reader sees the table.
std::string columnName(std::size_t column, const std::string& label) {
  return "column " + std::to_string(column + 1) + " (" + quoted(label) + ")";
}

// Lists the header cells after the year cell; a header with only the year cell gives "none".
std::string columnsListed(const std::vector<std::string>& header) {
  std::string list;
  for (std::size_t i = 1; i < header.size(); ++i) {
    if (!list.empty()) list += ", ";
    list += quoted(header[i]);
  }
  return list.empty() ? "none" : list;
}

// Used once per table: read() moves m_table out. m_scanned is declared before m_name, so the year
// is already moved in when m_name is built.
class TableReading {
 public:
  explicit TableReading(ScannedTable scanned)
      : m_scanned(std::move(scanned)), m_name("The table for " + std::to_string(m_scanned.year)) {}

  NavTable read();

 private:
  [[noreturn]] void refuse(const std::string& why) const { throw ENavTableError(m_name + why); }
  void readColumns();
  void skipNote(const SpanningRow& row) const;
  void readRow(const std::vector<std::string>& row);

  ScannedTable m_scanned;
  std::string m_name;
  NavTable m_table;
};

// Structural refusals come first, so no later step reads a table whose cells may be misaligned.
// Rows are read from index 1 because row 0 is the header.
NavTable TableReading::read() {
  if (m_scanned.hasColspan) refuse(" has cells joined with colspan; it is not read.");
  if (m_scanned.hasRowspan) refuse(" has cells joined with rowspan; it is not read.");
  if (m_scanned.holdsTable) refuse(" holds another table in a cell; it is not read.");
  if (m_scanned.cellTooLong) {
    refuse(" has a cell of more than " + std::to_string(kMaxCellBytes) + " bytes; it is not read.");
  }
  if (m_scanned.rowTooWide) {
    refuse(" has a row of more than " + std::to_string(kMaxRowCells) + " cells; it is not read.");
  }
  m_table.year = m_scanned.year;
  readColumns();
  for (const SpanningRow& row : m_scanned.spanningRows) skipNote(row);
  // Each month gets one empty price per column before any row is read, so a short row or a month
  // missing from the page leaves empty cells rather than an out-of-range index.
  for (auto& month : m_table.months) {
    month.assign(m_table.columns.size(), std::nullopt);
  }
  for (std::size_t row = 1; row < m_scanned.rows.size(); ++row) readRow(m_scanned.rows[row]);
  return std::move(m_table);
}

// Each header cell after the year cell must name exactly one known fuel without a pricing
// conflict, and no two columns may share a fuel and pricing; e.g. two columns both read as ESZ-95
// with the same pricing are refused naming both.
void TableReading::readColumns() {
  const std::vector<std::string>& header = m_scanned.rows.front();
  std::map<std::pair<Fuel, Pricing>, std::size_t> seen;
  bool hostFuel = false;
  for (std::size_t column = 1; column < header.size(); ++column) {
    const std::string& label = header[column];
    const FuelWords words = readFuelLabel(label);
    if (!words.fuel) {
      refuse(": " + columnName(column, label) + " names no fuel the reader knows " +
             "(ESZ-95, Gázolaj, Keverék, LPG, CNG).");
    }
    if (words.fuelsNamed > 1)
      refuse(": " + columnName(column, label) + " names more than one fuel.");
    if (words.pricingConflicts) {
      refuse(": " + columnName(column, label) + " names both a capped and a market price.");
    }
    const auto key = std::make_pair(*words.fuel, words.pricing);
    const auto [where, added] = seen.emplace(key, column);
    if (!added) {
      refuse(": " + columnName(where->second, header[where->second]) + " and " +
             columnName(column, label) + " are for the same fuel and pricing.");
    }
    // A table with only CNG columns is refused after the loop.
    hostFuel = hostFuel || *words.fuel != Fuel::Cng;
    m_table.columns.push_back(NavColumn{*words.fuel, words.pricing, words.unit, label});
  }
  if (!hostFuel) {
    refuse(" has no column for ESZ-95, Gázolaj, Keverék or LPG; its columns: " +
           columnsListed(header) + ".");
  }
}

// A note carries no price, so it may go unread; a joined cell that names a
// month, holds a figure or leaves part of the row to other cells may be
// prices the reader would lose.
void TableReading::skipNote(const SpanningRow& row) const {
  if (readMonth(row.text).month != 0) {
    refuse(": the row " + quoted(row.text) + " joins its cells with colspan; it is not read.");
  }
  // A note must span the header's full width and hold no digit: with a three-cell header, a span-3
  // row of text passes, while span 2, or any text with "2025" in it, is refused.
  const std::size_t width = m_scanned.rows.front().size();
  const bool figure = row.text.find_first_of("0123456789") != std::string::npos;
  if (row.span != width || figure) {
    refuse(": the row " + quoted(row.text) + " is one cell across " + std::to_string(row.span) +
           " of " + std::to_string(width) + " columns" + (figure ? " with a figure in it" : "") +
           ", not a note; it is not read.");
  }
}

// A row longer than the header is refused; a shorter one is allowed and its missing cells stay
// empty.
void TableReading::readRow(const std::vector<std::string>& row) {
  const std::size_t headerCells = m_scanned.rows.front().size();
  if (row.size() > headerCells) {
    refuse(": the row " + quoted(row.front()) + " has " + std::to_string(row.size()) +
           " cells, the header " + std::to_string(headerCells) + ".");
  }
  const MonthCell month = readMonth(row.front());
  // readMonth gives 0 when the first cell names no month; a row whose cells are all empty is
  // skipped, any other such row is refused.
  if (month.month == 0) {
    bool blank = true;
    for (const std::string& cell : row) blank = blank && cell.empty();
    if (blank) return;
    refuse(": a row starts with " + quoted(row.front()) + ", not with a month's name.");
  }
  // "december (2024)" on the 2025 page is the previous year's December.
  if (month.ownYear && *month.ownYear != m_table.year) return;
  // Months come as 1 to 12, so January is index 0.
  const auto index = static_cast<std::size_t>(month.month - 1);
  if (m_table.monthOnPage[index]) {
    refuse(" lists " + std::string(kMonthNames[index]) + " twice.");
  }
  m_table.monthOnPage[index] = true;
  for (std::size_t cell = 1; cell < row.size(); ++cell) {
    const PriceCell price = readPrice(row[cell]);
    // A number, "-" or an empty cell is valid; price.price is what is stored, so the last two
    // leave the cell without a price.
    if (!price.valid) {
      refuse(": the price of " + std::string(kMonthNames[index]) + " in " +
             columnName(cell, m_table.columns[cell - 1].label) + " is " + quoted(row[cell]) +
             ", neither a number, \"-\" nor empty.");
    }
    m_table.months[index][cell - 1] = price.price;
  }
}

}  // namespace

// Month numbers counted from 1, in calendar order: a page with January and March gives {1, 3}.
std::vector<int> NavTable::monthsFound() const {
  std::vector<int> found;
  for (std::size_t month = 0; month < monthOnPage.size(); ++month) {
    if (monthOnPage[month]) found.push_back(static_cast<int>(month + 1));
  }
  return found;
}

// The size check comes before any scanning, so an oversized page is refused without being
// searched.
NavTable readNavTable(std::string_view page, std::optional<int> year) {
  if (page.size() > kMaxPageBytes) {
    throw ENavTableError("The page has " + std::to_string(page.size()) +
                         " bytes; a page of more than " + std::to_string(kMaxPageBytes) +
                         " bytes (8 MiB) is not read.");
  }
  TableSearch search;
  // The same search carries through the raw page and each escaped block, stopping at the first
  // block with a match; otherYear may come from any of them.
  findYearTable(page, year, search);
  if (!search.found) {
    for (const std::string& markup : escapedMarkup(page)) {
      findYearTable(markup, year, search);
      if (search.found) break;
    }
  }
  if (!search.found) {
    // Without a year, any table whose first cell names a year is accepted, so the only failure is
    // finding none.
    if (!year) throw ENavTableError("The page has no table whose first cell names a year.");
    std::string message = "The page has no table for " + std::to_string(*year);
    if (search.otherYear) {
      message += ", only one for " + std::to_string(*search.otherYear);
    } else {
      message += " (no table whose first cell names a year)";
    }
    throw ENavTableError(message + ".");
  }
  return TableReading(std::move(*search.found)).read();
}

// Lower-case keys for each fuel; the empty string after the switch is returned only for a value
// outside the enumeration.
const char* fuelKey(Fuel fuel) {
  switch (fuel) {
    case Fuel::Esz95:
      return "esz95";
    case Fuel::Gazolaj:
      return "gazolaj";
    case Fuel::Keverek:
      return "keverek";
    case Fuel::Lpg:
      return "lpg";
    case Fuel::Cng:
      return "cng";
  }
  return "";
}

// Pricing::None has no key and gives nullptr, so a caller must check before using the result as
// text.
const char* pricingKey(Pricing pricing) {
  switch (pricing) {
    case Pricing::Capped:
      return "capped";
    case Pricing::Market:
      return "market";
    case Pricing::None:
      break;
  }
  return nullptr;
}

}  // namespace netupdate::nav
