/*
 * Tests readNavTable by building HTML pages around fuel price tables, reading them, and comparing
 * a plain text rendering of the result with the expected text. The row, table, page and page-data
 * helpers produce the markup. rendered turns a NavTable into one line per column and per found
 * month, so a whole table compares as one string. Three parameterized suites cover pages that
 * read, pages refused with an exact ENavTableError message, and shapes that read or are refused
 * for the 2018 table. A last test checks that nesting exactly at the limit still reads.
 */
#include "nav/nav_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/test_names.h"

namespace netupdate::nav {
namespace {

using Cells = std::vector<std::string>;

// Cells are raw markup, pasted in unescaped, each on its own line inside a <td>.
std::string row(const Cells& cells) {
  std::string text = "<tr>";
  for (const std::string& cell : cells) text += "\n  <td>" + cell + "</td>";
  return text + "\n</tr>\n";
}

// A table of rows written out, cells and all.
std::string tableOf(const std::vector<std::string>& rows) {
  std::string text = "<table class=\"table\" style=\"width:100%\"><tbody>\n";
  for (const std::string& markup : rows) text += markup;
  return text + "</tbody></table>\n";
}

// Builds each row's markup and wraps all of them with tableOf.
std::string table(const std::vector<Cells>& rows) {
  std::vector<std::string> markup;
  for (const Cells& cells : rows) markup.push_back(row(cells));
  return tableOf(markup);
}

// The head carries a script whose string holds '<table>' and a link before the body, so every
// expected result must come out with these present.
std::string page(const std::string& body) {
  return "<!DOCTYPE html><html lang=\"hu\"><head><meta charset=\"utf-8\">"
         "<title>Üzemanyagárak</title><script>var t = '<table>';</script></head><body>"
         "<nav><a href=\"/ugyfeliranytu/uzemanyag\">Üzemanyag</a></nav>\n" +
         body + "</body></html>\n";
}

// The page data's form: the markup as a JSON string, HTML-escaped on top.
std::string jsonHtmlEscaped(const std::string& markup) {
  // Works in two passes: the markup becomes the inside of a JSON string, then that JSON text is
  // HTML-escaped, the same layering kHandEscaped shows.
  std::string json;
  const auto hex4 = [&](std::uint32_t unit) {
    static const char* const kDigits = "0123456789abcdef";
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) json += kDigits[(unit >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < markup.size();) {
    const auto lead = static_cast<unsigned char>(markup[i]);
    if (lead < 0x80) {
      // Slashes are escaped too, so "</td>" becomes "<\/td>" as in the hand-escaped sample.
      if (lead == '"' || lead == '\\' || lead == '/') {
        json += '\\';
        json += markup[i];
      } else if (lead == '\n') {
        json += "\\n";
      } else {
        json += markup[i];
      }
      ++i;
      continue;
    }
    // The lead byte alone sets the sequence length: 0xF0 and up is four bytes, 0xE0 and up three,
    // else two. Continuation bytes are read unchecked, so the markup must be well-formed UTF-8.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Keeps the lead's payload bits, then adds six bits per continuation byte; "é" is C3 A9: 0xC3
    // & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    std::uint32_t codePoint = lead & (lead >= 0xF0 ? 0x07u : lead >= 0xE0 ? 0x0Fu : 0x1Fu);
    for (std::size_t k = 1; k < length; ++k) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(markup[i + k]) & 0x3Fu);
    }
    // Code points above the BMP become a UTF-16 surrogate pair: U+1F697 less 0x10000 is 0xF697, so
    // 0xD800 + 0x3D = D83D and 0xDC00 + 0x297 = DE97.
    if (codePoint >= 0x10000) {
      hex4(0xD800 + ((codePoint - 0x10000) >> 10));
      hex4(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
      hex4(codePoint);
    }
    i += length;
  }
  // Escaping one character at a time means an entity already in a cell, such as "&aacute;", comes
  // out as "&amp;aacute;", and the reader has to undo exactly one layer to get it back.
  std::string html;
  for (const char c : json) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

// Wraps the escaped markup as the body field of a JSON object inside a script element, after a
// title field holding a year as a string.
std::string inPageData(const std::string& markup) {
  return "<script id=\"page-data\" type=\"application/json\">{&quot;title&quot;:&quot;2026&quot;,"
         "&quot;body&quot;:&quot;" +
         jsonHtmlEscaped(markup) + "&quot;}</script>\n";
}

// Puts the escaped markup in a data-page attribute, then adds a paragraph whose text shows an
// escaped "<table>" that is a word and not a tag.
std::string inAttribute(const std::string& markup) {
  return "<div id=\"app\" data-page=\"{&quot;body&quot;:&quot;" + jsonHtmlEscaped(markup) +
         "&quot;}\"></div><p class=\"x\">&lt;table&gt; is a word here</p>\n";
}

// The table, one line per column and per month found; a month not found
// must hold no price at all.
std::string rendered(const NavTable& table) {
  // Each column prints its fuel key, its pricing key or "none" when pricingKey gives null, its
  // unit and its label in brackets.
  std::string text = std::to_string(table.year) + "\n";
  for (const NavColumn& column : table.columns) {
    const char* pricing = pricingKey(column.pricing);
    text += std::string(fuelKey(column.fuel)) + " " + (pricing ? pricing : "none") + " " +
            column.unit + " [" + column.label + "]\n";
  }
  for (int month = 1; month <= 12; ++month) {
    const auto& prices = table.months[static_cast<std::size_t>(month - 1)];
    // A month whose price list does not match the column count ends the text early, so the
    // comparison fails and shows where.
    if (prices.size() != table.columns.size()) return text + "wrong width\n";
    const bool found = table.monthOnPage[static_cast<std::size_t>(month - 1)];
    std::string line = std::to_string(month) + ":";
    bool any = false;
    for (const auto& price : prices) {
      any = any || price.has_value();
      std::ostringstream number;
      // Twelve significant digits keep a price such as 1012.125 whole, where the default six would
      // round it to 1012.12.
      number << std::setprecision(12);
      if (price) number << *price;
      line += " " + (price ? number.str() : "-");
    }
    // A month that was not found prints nothing unless it holds a price, and then it prints an
    // error line the expected text never has.
    if (found) text += line + "\n";
    if (!found && any) text += std::to_string(month) + " holds prices but was not found\n";
  }
  std::string months;
  // monthsFound is printed last, so its list is compared with the month lines printed above it.
  for (const int month : table.monthsFound()) months += " " + std::to_string(month);
  return text + "found:" + months + "\n";
}

// The two headings are split by <br>; the expected label shows the break read as one space.
const std::string kEsz95 = "<strong>Ólmozatlan motorbenzin</strong><br><strong>ESZ-95</strong>";

// Listed from December down to January, with named (&aacute;) and numeric (&#225;) references,
// mixed case, tags around cells, and "&nbsp" without a semicolon, which still reads as 392.
const std::vector<Cells> k2018Rows = {
    {"<p><strong>2018.év</strong></p>", kEsz95 + "<br>(Ft/l)",
     "<strong>G&aacute;zolaj</strong><br/>(Ft/l)", "<span>Keverék</span><br><em>(Ft/l)</em>",
     "<strong>LPG aut&oacute;g&aacute;z</strong> <br />(Ft/l)"},
    {"<p>december</p>", "<p>371</p>", "<p>389</p>", "<p>392</p>", "<p>243</p>"},
    {"november", "385", "399", "401", "246"},
    {"<strong>Október</strong>", "<p>392&nbsp</p>", "411", "408", "247"},
    {"szeptember", "389", "412", "406", "249"},
    {"augusztus", "385", "394", "404", "245"},
    {"j&uacute;lius", "389", "394", "408", "247"},
    {"június", "392", "397", "411", "245"},
    {"május", "377", "381", "399", "239"},
    {"&aacute;prilis", "368", "374", "391", "236"},
    {"MÁRCIUS", "362", "376", "386", "238"},
    {"február", "371", "383", "392", "243"},
    {"janu&#225;r", "366", "379", "388", "241"},
};
// Built once, because several cases reuse it, including the page-data and shape cases.
const std::string k2018 = table(k2018Rows);

// Months come out in calendar order, although the table lists December first.
const std::string k2018Rendered =
    "2018\n"
    "esz95 none Ft/l [Ólmozatlan motorbenzin ESZ-95 (Ft/l)]\n"
    "gazolaj none Ft/l [Gázolaj (Ft/l)]\n"
    "keverek none Ft/l [Keverék (Ft/l)]\n"
    "lpg none Ft/l [LPG autógáz (Ft/l)]\n"
    "1: 366 379 388 241\n2: 371 383 392 243\n3: 362 376 386 238\n4: 368 374 391 236\n"
    "5: 377 381 399 239\n6: 392 397 411 245\n7: 389 394 408 247\n8: 385 394 404 245\n"
    "9: 389 412 406 249\n10: 392 411 408 247\n11: 385 399 401 246\n12: 371 389 392 243\n"
    "found: 1 2 3 4 5 6 7 8 9 10 11 12\n";

// A capped and a market column for two fuels; the cap ended in December.
const std::string k2022 = table({
    {"2022.év&nbsp;", kEsz95 + "<br>(hatósági árszabás)<br>(Ft/l)",
     kEsz95 + "<br>(piaci árszabás)<br>(Ft/l)", "Gázolaj<br>(hatósági árszabás)<br>(Ft/l)",
     "Gázolaj<br>(piaci árszabás)<br>(Ft/l)", "Keverék (Ft/l)", "LPG autógáz (Ft/l)"},
    {"december", "-", "<p>598,5</p>", "<p> </p>", "<p>642.25</p>", "1&nbsp;012", ""},
    {"november", "480", "<p>720</p>", "480", "<p>735</p>", "690", "330 Ft"},
});

// The expected output shows "598,5" read as 598.5, "1&nbsp;012" as 1012, "330 Ft" as 330, and "-",
// a blank cell and an empty cell all read as no price.
const std::string k2022Rendered =
    "2022\n"
    "esz95 capped Ft/l [Ólmozatlan motorbenzin ESZ-95 (hatósági árszabás) (Ft/l)]\n"
    "esz95 market Ft/l [Ólmozatlan motorbenzin ESZ-95 (piaci árszabás) (Ft/l)]\n"
    "gazolaj capped Ft/l [Gázolaj (hatósági árszabás) (Ft/l)]\n"
    "gazolaj market Ft/l [Gázolaj (piaci árszabás) (Ft/l)]\n"
    "keverek none Ft/l [Keverék (Ft/l)]\n"
    "lpg none Ft/l [LPG autógáz (Ft/l)]\n"
    "11: 480 720 480 735 690 330\n"
    "12: - 598.5 - 642.25 1012 -\n"
    "found: 11 12\n";

// Only January published so far; a protected price and CNG by the kilogram.
const std::string k2026 = table({
    {"<p>2026.év</p>", kEsz95 + " <br>(védett ár)<br>(Ft/l)",
     kEsz95 + "<br>(piaci árszabás)<br>(Ft/l)", "<em>GÁZOLAJ</em><br>(VÉDETT ÁR)<br>(Ft/l)",
     "Gázolaj<br>(Piaci árszabás)<br>(Ft/l)", "Keverék<br>(Ft/l)", "LPG autógáz<br>(Ft/l)",
     "CNG autógáz<br>(Ft/kg)"},
    {"január", "<p>572</p>", "<p>589</p>", "<p>578</p>", "<p>601</p>", "<p>612</p>", "<p>318</p>",
     "<p>&#x35;45</p>"},
});

// The hexadecimal reference in the CNG cell reads as 545, and the CNG column keeps its own unit,
// Ft/kg.
const std::string k2026Rendered =
    "2026\n"
    "esz95 capped Ft/l [Ólmozatlan motorbenzin ESZ-95 (védett ár) (Ft/l)]\n"
    "esz95 market Ft/l [Ólmozatlan motorbenzin ESZ-95 (piaci árszabás) (Ft/l)]\n"
    "gazolaj capped Ft/l [GÁZOLAJ (VÉDETT ÁR) (Ft/l)]\n"
    "gazolaj market Ft/l [Gázolaj (Piaci árszabás) (Ft/l)]\n"
    "keverek none Ft/l [Keverék (Ft/l)]\n"
    "lpg none Ft/l [LPG autógáz (Ft/l)]\n"
    "cng none Ft/kg [CNG autógáz (Ft/kg)]\n"
    "1: 572 589 578 601 612 318 545\n"
    "found: 1\n";

// The 2025 page closes with the previous year's December; February and
// March are missing, and a row short of cells has no price in the rest.
const std::string k2025 = table({
    {"2025.év", "Ólmozatlan motorbenzin ESZ-95 (Ft/l)", "Gázolaj (Ft/l)", "Keverék (Ft/l)",
     "LPG autógáz (Ft/l)"},
    {"december", "571", "588", "599", "322"},
    {"április", "590", "604", "615", "329"},
    {"január", "<p>-</p>", "612"},
    {"&nbsp;", "", "<p> </p>", "", ""},
    {"december <br>(2024)", "999", "999", "999", "999"},
});

// The trailing "december (2024)" row of 999s is dropped as the previous year's. The short "január"
// row gives 612 in the second price column and nothing in the rest, and the blank row adds no
// month.
const std::string k2025Rendered =
    "2025\n"
    "esz95 none Ft/l [Ólmozatlan motorbenzin ESZ-95 (Ft/l)]\n"
    "gazolaj none Ft/l [Gázolaj (Ft/l)]\n"
    "keverek none Ft/l [Keverék (Ft/l)]\n"
    "lpg none Ft/l [LPG autógáz (Ft/l)]\n"
    "1: - 612 - -\n"
    "4: 590 604 615 329\n"
    "12: 571 588 599 322\n"
    "found: 1 4 12\n";

// The page data's shape as NAV's site has it, written by hand: HTML escaping on
// top of JSON's, a surrogate pair and an escaped reference in a cell.
const std::string kHandEscaped =
    "<div data-x=\"{&quot;content&quot;:&quot;&lt;table class=\\&quot;nav\\&quot;&gt;\\n"
    "&lt;tbody&gt;&lt;tr&gt;&lt;td&gt;2026.\\u00e9v&lt;\\/td&gt;&lt;td&gt;G\\u00e1zolaj "
    "(Ft\\/l)&lt;\\/td&gt;&lt;td&gt;LPG aut\\u00f3g\\u00e1z "
    "\\ud83d\\ude97\\r\\n(Ft\\/l)&lt;\\/td&gt;"
    "&lt;\\/tr&gt;&lt;tr&gt;&lt;td&gt;janu&amp;aacute;r&lt;\\/td&gt;&lt;td&gt;&lt;p&gt;612&lt;\\/"
    "p&gt;"
    "&lt;\\/td&gt;&lt;td&gt;-&lt;\\/td&gt;&lt;\\/tr&gt;&lt;\\/tbody&gt;&lt;\\/table&gt;"
    "&quot;}\">";

// A year of nullopt asks for the page's own year, whichever table first names one.
struct ReadCase {
  const char* name;
  std::string page;
  std::optional<int> year;
  std::string rendered;
};

// Gives gtest the case name to print, in place of the whole page.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class TableReadTest : public ::testing::TestWithParam<ReadCase> {};

// A refusal becomes a failure that carries its message, instead of escaping the test as an
// exception.
TEST_P(TableReadTest, GivesTheYearsTable) {
  const ReadCase& c = GetParam();
  NavTable table;
  try {
    table = readNavTable(c.page, c.year);
  } catch (const ENavTableError& error) {
    FAIL() << error.what();
  }
  EXPECT_EQ(rendered(table), c.rendered);
}

// Wraps the 2026 table in a cell of an upper-case layout table, with text before it and a cell
// after it.
const std::string kLayoutAround2026 =
    "<TABLE><TR><TD class=\"layout\"><p>Menü</p>\n" + k2026 + "</TD><TD>Hírek</TD></TR></TABLE>";

// The names pass through testNameOf to become test names. The comment case hides a 2026 table that
// must not count. In the upper-case case, "<TD>Május<TD>612" has no </TD>, so the next cell's
// start tag ends the month cell. In the hand-escaped case, the surrogate pair reads back as one
// emoji, and the escaped "\r\n" comes out as a single space.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TableReadTest,
    ::testing::Values(
        ReadCase{"four fuels as in 2018", page(k2018), 2018, k2018Rendered},
        ReadCase{"capped and market pairs of 2022", page(k2022), 2022, k2022Rendered},
        ReadCase{"protected price and CNG of 2026", page(k2026), 2026, k2026Rendered},
        ReadCase{"previous year's December of 2025, months missing", page(k2025), 2025,
                 k2025Rendered},
        ReadCase{"page's own year", page(k2022), std::nullopt, k2022Rendered},
        ReadCase{"year asked for after another year's table", page(k2025 + k2026), 2026,
                 k2026Rendered},
        ReadCase{"inside a layout table, after tables without a year",
                 page(table({{"Hírek"}, {"x"}}) + kLayoutAround2026), std::nullopt, k2026Rendered},
        ReadCase{"comments, quoted '>' and upper-case tags",
                 page("<!-- <table><tr><td>2026.év</td></tr></table> -->\n" +
                      std::string("<TABLE data-note=\"a > b\"><TBODY>") +
                      row({"2025.év", "<A HREF=\"x\">Gázolaj</A> (Ft/l)"}) +
                      "<TR><TD>Május<TD>612</TD></TR></TBODY></TABLE>"),
                 2025, "2025\ngazolaj none Ft/l [Gázolaj (Ft/l)]\n5: 612\nfound: 5\n"},
        ReadCase{"page data in a script, JSON and HTML escaped", page(inPageData(k2026)), 2026,
                 k2026Rendered},
        ReadCase{"page data in an attribute beside plain tables of other years",
                 page(k2025 + inAttribute(k2018 + k2022)), 2022, k2022Rendered},
        ReadCase{"page data escaped by hand", page(kHandEscaped), std::nullopt,
                 "2026\ngazolaj none Ft/l [Gázolaj (Ft/l)]\n"
                 "lpg none Ft/l [LPG autógáz \U0001F697 (Ft/l)]\n1: 612 -\nfound: 1\n"}),
    [](const auto& param) { return common::testNameOf(param.param.name); });

// The message is compared with what() character for character.
struct RefusalCase {
  const char* name;
  std::string page;
  std::optional<int> year;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class TableRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A read that returns counts as a failure. Only ENavTableError is caught, so any other exception
// also fails the test.
TEST_P(TableRefusalTest, SaysWhy) {
  const RefusalCase& c = GetParam();
  try {
    readNavTable(c.page, c.year);
    FAIL() << "read without a refusal";
  } catch (const ENavTableError& error) {
    EXPECT_EQ(error.what(), c.message);
  }
}

// A year with two price columns, the header every refusal built with `with` uses unless it passes
// its own.
const Cells kHeader = {"2026.év", "ESZ-95 (Ft/l)", "Gázolaj (Ft/l)"};

// Puts the header first, then the given rows, in one table on a page.
std::string with(const std::vector<Cells>& rows, const Cells& header = kHeader) {
  std::vector<Cells> all{header};
  all.insert(all.end(), rows.begin(), rows.end());
  return page(table(all));
}

// Opens depth tables and closes none, leaving the year text in the innermost cell; only the end of
// the markup ends them.
std::string nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<table><tr><td>";
  return page(text + "2026.év");
}

// The 4097-byte cell, the 65-cell row and the 17-deep nesting each go one past the limit their
// message names. The page-size case adds kMaxPageBytes blanks to a page that reads, so the byte
// count in the message is computed the same way.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TableRefusalTest,
    ::testing::Values(
        RefusalCase{"no table", page("<p>2026</p>"), 2026,
                    "The page has no table for 2026 (no table whose first cell names a year)."},
        RefusalCase{"another year's tables only", page(k2025 + k2022), 2026,
                    "The page has no table for 2026, only one for 2025."},
        RefusalCase{"no year at all", page(table({{"Hónap", "Gázolaj"}})), std::nullopt,
                    "The page has no table whose first cell names a year."},
        RefusalCase{"a month twice", with({{"március", "1", "2"}, {"Március", "3", "4"}}), 2026,
                    "The table for 2026 lists március twice."},
        RefusalCase{"colspan",
                    page("<table><tr><td>2026.év</td><td colspan=\"2\">Gázolaj</td></tr></table>"),
                    2026, "The table for 2026 has cells joined with colspan; it is not read."},
        RefusalCase{"rowspan",
                    page("<table><tr><td>2026.év</td><td>LPG</td></tr>"
                         "<tr><td ROWSPAN=2>január</td><td>1</td></tr></table>"),
                    2026, "The table for 2026 has cells joined with rowspan; it is not read."},
        RefusalCase{"a word for a price", with({{"május", "612", "n.a."}}), 2026,
                    "The table for 2026: the price of május in column 3 (\"Gázolaj (Ft/l)\") is "
                    "\"n.a.\", neither a number, \"-\" nor empty."},
        RefusalCase{"blanks that group no thousands", with({{"május", "61 2", "1"}}), 2026,
                    "The table for 2026: the price of május in column 2 (\"ESZ-95 (Ft/l)\") is "
                    "\"61 2\", neither a number, \"-\" nor empty."},
        RefusalCase{"a column of no known fuel", with({}, {"2026.év", "LPG", "Benzin 98"}), 2026,
                    "The table for 2026: column 3 (\"Benzin 98\") names no fuel the reader knows "
                    "(ESZ-95, Gázolaj, Keverék, LPG, CNG)."},
        RefusalCase{"a column of two fuels", with({}, {"2026.év", "Gázolaj / LPG"}), 2026,
                    "The table for 2026: column 2 (\"Gázolaj / LPG\") names more than one fuel."},
        RefusalCase{"two columns alike", with({}, {"2026.év", "LPG (Ft/l)", "LPG autógáz"}), 2026,
                    "The table for 2026: column 2 (\"LPG (Ft/l)\") and column 3 (\"LPG "
                    "autógáz\") are for the same fuel and pricing."},
        RefusalCase{"none of the host's fuels", with({}, {"2026.év", "CNG (Ft/kg)"}), 2026,
                    "The table for 2026 has no column for ESZ-95, Gázolaj, Keverék or LPG; its "
                    "columns: \"CNG (Ft/kg)\"."},
        RefusalCase{"a row wider than the header", with({{"május", "1", "2", "3"}}), 2026,
                    "The table for 2026: the row \"május\" has 4 cells, the header 3."},
        RefusalCase{"a row of no month", with({{"Átlag", "1", "2"}}), 2026,
                    "The table for 2026: a row starts with \"Átlag\", not with a month's name."},
        RefusalCase{"a cell over 4 KiB", with({{"május", std::string(4097, '1'), "2"}}), 2026,
                    "The table for 2026 has a cell of more than 4096 bytes; it is not read."},
        RefusalCase{"a row of 65 cells", page(table({Cells(65, "2026.év")})), 2026,
                    "The table for 2026 has a row of more than 64 cells; it is not read."},
        RefusalCase{"a table in the table", with({{"május", table({{"1"}}), "2"}}), 2026,
                    "The table for 2026 holds another table in a cell; it is not read."},
        RefusalCase{"tables nested 17 deep", nested(17), 2026,
                    "The page nests tables more than 16 deep; it is not read."},
        RefusalCase{"a page over 8 MiB", with({}) + std::string(kMaxPageBytes, ' '), 2026,
                    "The page has " + std::to_string(with({}).size() + kMaxPageBytes) +
                        " bytes; a page of more than 8388608 bytes (8 MiB) is not read."}),
    [](const auto& param) { return common::testNameOf(param.param.name); });

// Shapes NAV has not used but a page may take: months abbreviated, and notes
// across the table. Each reads as the plain table or is refused, never guessed.
struct ShapeCase {
  const char* name;
  std::string page;
  std::string outcome;  // the table rendered, or "refused: " and the reason
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.name;
}

class TableShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// The year is always 2018. A refusal is turned into "refused: " plus its message, so reading and
// refusing compare as one string.
TEST_P(TableShapeTest, ReadsOrRefuses) {
  const ShapeCase& c = GetParam();
  std::string outcome;
  try {
    outcome = rendered(readNavTable(c.page, 2018));
  } catch (const ENavTableError& error) {
    outcome = std::string("refused: ") + error.what();
  }
  EXPECT_EQ(outcome, c.outcome);
}

// The 2018 table with its months from December to January named as given,
// and rows written out put in before the row of the index given.
std::string k2018As(const std::vector<std::string>& months,
                    const std::vector<std::pair<std::size_t, std::string>>& inserted = {}) {
  // Index 0 of k2018Rows is the header, and rows 1 to 12 are December to January. An inserted row
  // whose index equals i goes in before row i, in list order. An index of 13 or more lands after
  // January.
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < k2018Rows.size(); ++i) {
    for (const auto& [before, markup] : inserted) {
      if (before == i) rows.push_back(markup);
    }
    Cells cells = k2018Rows[i];
    // months[i - 1] renames row i, so the list must run from December to January. An empty list
    // keeps the names as written.
    if (i > 0 && !months.empty()) cells.front() = months[i - 1];
    rows.push_back(row(cells));
  }
  for (const auto& [before, markup] : inserted) {
    if (before >= k2018Rows.size()) rows.push_back(markup);
  }
  return page(tableOf(rows));
}

// One cell spanning all five columns of the 2018 table.
std::string joined(const std::string& cell) {
  return "<tr><td colspan=\"5\">" + cell + "</td></tr>\n";
}

// `why` begins with the text that follows the year: a space or a colon.
std::string refusedIn2018(const std::string& why) {
  return "refused: The table for 2018" + why;
}

const std::vector<std::string> kDotted = {"dec.", "nov.", "OKT.", "szept.", "aug.",  "j&uacute;l.",
                                          "jún.", "máj.", "Ápr.", "MÁRC.",  "febr.", "jan."};

// A note is a single joined cell across every column with no figure in it; it may stand above the
// header, between months and below them, and it is skipped. "colspan=\"all\"" is no number, so it
// counts as joined cells. A joined month, a figure, or a span short of the width is refused, and
// "dec. (2017)" is dropped as the previous year's December.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TableShapeTest,
    ::testing::Values(
        ShapeCase{"months abbreviated with dots", k2018As(kDotted), k2018Rendered},
        ShapeCase{"months abbreviated without dots, in any case",
                  k2018As({"DEC", "Nov", "okt", "SZEPT", "Aug", "JÚL", "jún", "MÁJ", "ápr", "Márc",
                           "FEBR", "jan"}),
                  k2018Rendered},
        ShapeCase{"the previous year's December abbreviated",
                  k2018As(kDotted, {{13, row({"dec. (2017)", "1", "2", "3", "4"})}}),
                  k2018Rendered},
        ShapeCase{"notes above the header, among the months and below",
                  k2018As({}, {{0, joined("<em>Üzemanyagárak</em>")},
                               {6, "<tr><th COLSPAN=5>* Az árak bruttó árak.</th></tr>"},
                               {13, joined("&nbsp;")},
                               {13, joined("* Az árak bruttó árak.")}}),
                  k2018Rendered},
        ShapeCase{"a month abbreviated and written out",
                  k2018As(kDotted, {{13, row({"január", "1", "2", "3", "4"})}}),
                  refusedIn2018(" lists január twice.")},
        ShapeCase{"an abbreviation Hungarian has not", k2018As({}, {{5, row({"szep.", "1"})}}),
                  refusedIn2018(": a row starts with \"szep.\", not with a month's name.")},
        ShapeCase{"a month's word run on", k2018As({}, {{5, row({"jan.uár", "1"})}}),
                  refusedIn2018(": a row starts with \"jan.uár\", not with a month's name.")},
        ShapeCase{"merged price cells",
                  k2018As({}, {{5, "<tr><td>máj.</td><td colspan=\"4\">377</td></tr>"}}),
                  refusedIn2018(" has cells joined with colspan; it is not read.")},
        ShapeCase{"a month across the table", k2018As({}, {{5, joined("május")}}),
                  refusedIn2018(": the row \"május\" joins its cells with colspan; it is not "
                                "read.")},
        ShapeCase{"a figure across the table", k2018As({}, {{5, joined("Átlag: 380 Ft")}}),
                  refusedIn2018(": the row \"Átlag: 380 Ft\" is one cell across 5 of 5 columns "
                                "with a figure in it, not a note; it is not read.")},
        ShapeCase{"a note short of the table's width",
                  k2018As({}, {{13, "<tr><td colspan=\"4\">* Bruttó árak.</td></tr>"}}),
                  refusedIn2018(": the row \"* Bruttó árak.\" is one cell across 4 of 5 "
                                "columns, not a note; it is not read.")},
        ShapeCase{"a span that is no number",
                  k2018As({}, {{13, "<tr><td colspan=\"all\">* Bruttó árak.</td></tr>"}}),
                  refusedIn2018(" has cells joined with colspan; it is not read.")}),
    [](const auto& param) { return common::testNameOf(param.param.name); });

// The fifteenth table's cell, holding the year text, is still open when the inner table starts.
// That makes sixteen open tables, the most allowed. The inner table's header closes first, so it
// is the table kept, with its single LPG column.
TEST(TableBounds, NestingToTheLimitIsRead) {
  const NavTable read = readNavTable(nested(15) + table({{"2026.év", "LPG"}}), 2026);
  EXPECT_EQ(read.columns.size(), 1u);
}

}  // namespace
}  // namespace netupdate::nav
