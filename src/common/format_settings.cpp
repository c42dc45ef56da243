/*
 * Formats and reads dates and floating-point numbers by a FormatSettings, without consulting the C
 * library's locale. Dates are written from runs of y, m and d in a pattern, and read in the order
 * the short date pattern gives. Numbers are written from a picture of 0, #, comma and point, with
 * roundedDigits doing the decimal rounding by hand. They are read by rewriting the text into C's
 * own form for from_chars. formatSettings supplies one shared default instance.
 */
#include "common/format_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/error.h"

namespace netupdate::common {

namespace {

bool isLeapYear(int year) {
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, since it indexes kDays directly.
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::string twoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// Only spaces and tabs are trimmed; any other blank remains and makes the parse fail.
std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// Decimal digits of |value| rounded half away from zero to `decimals` places.
// Starts from 15 significant digits, so a float widened to double (405.37f is
// 405.3699951...) is rounded as the number it was meant to be.
std::string roundedDigits(double value, int decimals, int& integerDigits) {
  // to_chars, unlike printf, ignores the C locale that the window toolkit sets.
  char buffer[64];
  // Fourteen digits after the point in scientific form give 15 significant digits.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value),
                                    std::chars_format::scientific, 14);
  *result.ptr = '\0';
  // buffer: d.dddddddddddddde[+-]XX, since formatFloat hands on finite
  // values alone: 22 characters at the most, and always an "e".
  std::string digits;
  digits += buffer[0];
  // digits holds the 15 significant digits without the point. 405.37 gives "405370000000000" and
  // exponent 2, so integerDigits is 3.
  digits.append(buffer + 2, 14);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  integerDigits = exponent + 1;
  // keep counts the digits up to the last wanted decimal. Below zero, the first digit lies past
  // the rounding digit and the value rounds to nothing: 0.0009 at two places has exponent -4, so
  // keep is -1.
  int keep = integerDigits + decimals;
  if (keep < 0) {
    integerDigits = 0;
    return std::string();
  }
  if (keep < static_cast<int>(digits.size())) {
    // Rounds half up on the first dropped digit. 405.005 reads as "405005000000000", keep is 5 and
    // that digit is '5', so the result is 40501, printed as 405.01.
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      int i = keep - 1;
      // Carries through nines. For 99.999 at two places, 9999 becomes 0000 and a leading 1 is
      // added, so integerDigits grows from 2 to 3 and the result is 100.00.
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++integerDigits;
      }
    }
  } else {
    // More digits are wanted than the 15 held only for large values; 1e20 with no decimals has
    // keep 21, so six zeros follow.
    digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
  }
  return digits;
}

}  // namespace

bool isValidDate(const Date& date) {
  // Years 1 to 9999 only, and the day is checked against the month's real length.
  return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

int dayOfWeek(const Date& date) {
  // Sakamoto's method.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int year = date.year - (date.month < 3 ? 1 : 0);
  // Gives 0 for Sunday through 6 for Saturday, which is how the day-name arrays are indexed.
  // 2018-03-01 gives 4, a Thursday.
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[date.month - 1] + date.day) % 7;
}

const FormatSettings& formatSettings() {
  // Built once on first use and shared by every caller that takes the default settings.
  static const FormatSettings settings;
  return settings;
}

std::string formatDate(std::string_view pattern, const Date& date, const FormatSettings& settings) {
  std::string out;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    // Letters match in either case, so YYYY and yyyy both give a four-digit year; any other
    // character is copied as is.
    const char letter = lowerAscii(pattern[pos]);
    if (letter != 'y' && letter != 'm' && letter != 'd') {
      out += pattern[pos++];
      continue;
    }
    std::size_t run = 1;
    while (pos + run < pattern.size() && lowerAscii(pattern[pos + run]) == letter) ++run;
    pos += run;
    if (letter == 'y') {
      if (run >= 3) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d", date.year);
        out += buffer;
      } else {
        out += twoDigits(date.year % 100);
      }
    } else if (letter == 'm') {
      // For m, one or two letters give the number (mm padded), three the short name and four or
      // more the long name.
      if (run >= 4) {
        out += settings.longMonthNames[static_cast<std::size_t>(date.month - 1)];
      } else if (run == 3) {
        out += settings.shortMonthNames[static_cast<std::size_t>(date.month - 1)];
      } else {
        out += run == 2 ? twoDigits(date.month) : std::to_string(date.month);
      }
    } else {
      // For d, three or more letters name the weekday, not the day of the month.
      if (run >= 4) {
        out += settings.longDayNames[static_cast<std::size_t>(dayOfWeek(date))];
      } else if (run == 3) {
        out += settings.shortDayNames[static_cast<std::size_t>(dayOfWeek(date))];
      } else {
        out += run == 2 ? twoDigits(date.day) : std::to_string(date.day);
      }
    }
  }
  return out;
}

Date parseDate(std::string_view text, const FormatSettings& settings) {
  // Reads exactly three numbers split by dateSeparator after trimming blanks: " 2018.3.1 " gives
  // 2018, 3 and 1.
  const std::string trimmed = trimBlanks(text);
  const auto fail = [&]() -> Error {
    return Error("'" + std::string(text) + "' is not a valid date");
  };
  int numbers[3] = {};
  int count = 0;
  std::size_t pos = 0;
  while (true) {
    std::size_t start = pos;
    long value = 0;
    while (pos < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[pos]))) {
      value = value * 10 + (trimmed[pos] - '0');
      // Any number above 99999 fails at once, which also keeps value far from overflow.
      if (value > 99999) throw fail();
      ++pos;
    }
    // Fails on an empty number (a leading, trailing or doubled separator) and on a fourth number.
    if (pos == start || count == 3) throw fail();
    numbers[count++] = static_cast<int>(value);
    if (pos == trimmed.size()) break;
    if (trimmed[pos] != settings.dateSeparator) throw fail();
    ++pos;
  }
  if (count != 3) throw fail();

  // The order of y, m and d in the short date pattern decides which number is which.
  Date date;
  int index = 0;
  bool seen[3] = {false, false, false};
  // Takes the first y, m and d of shortDateFormat in order. With "dd/MM/yyyy", the numbers 05, 01
  // and 2019 go to day, month and year.
  for (char c : settings.shortDateFormat) {
    const char letter = lowerAscii(c);
    const int slot = letter == 'y' ? 0 : letter == 'm' ? 1 : letter == 'd' ? 2 : -1;
    if (slot < 0 || seen[slot]) continue;
    seen[slot] = true;
    (slot == 0 ? date.year : slot == 1 ? date.month : date.day) = numbers[index++];
  }
  // A short date pattern lacking y, m or d fails here.
  if (index != 3) throw fail();
  // Two-digit years are taken as 20xx: 18 becomes 2018.
  if (date.year < 100) date.year += 2000;
  if (!isValidDate(date)) throw fail();
  return date;
}

// The picture is read in one pass. Before the point, 0 and # count integer places, and only 0
// forces a digit. After the point, each placeholder raises maxDecimals, and the last 0 sets
// minDecimals. A comma after a placeholder turns on grouping, and any other character joins the
// prefix or, once a placeholder has been seen, the suffix.
std::string formatFloat(std::string_view pattern, double value, const FormatSettings& settings) {
  std::string prefix;
  std::string suffix;
  int minIntegerDigits = 0;
  int minDecimals = 0;
  int maxDecimals = 0;
  bool grouping = false;
  bool inDecimals = false;
  bool seenPlaceholder = false;
  for (char c : pattern) {
    const bool placeholder = c == '0' || c == '#';
    if (c == '.' && !inDecimals) {
      inDecimals = true;
      seenPlaceholder = true;
    } else if (placeholder && !inDecimals) {
      if (c == '0') ++minIntegerDigits;
      seenPlaceholder = true;
    } else if (placeholder) {
      ++maxDecimals;
      if (c == '0') minDecimals = maxDecimals;
    } else if (c == ',' && !inDecimals && seenPlaceholder) {
      grouping = true;
    } else {
      (seenPlaceholder ? suffix : prefix) += c;
    }
  }

  // No digits to round: named as the host application's own formatting
  // names them.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  int integerDigits = 0;
  std::string digits = roundedDigits(value, maxDecimals, integerDigits);
  std::string integerPart =
      integerDigits > 0 ? digits.substr(0, static_cast<std::size_t>(integerDigits)) : "";
  // A negative integerDigits puts that many zeros before the digits: 0.005 at two places gives
  // digits "1" and integerDigits -1, so the decimals read "01".
  std::string decimalPart =
      integerDigits >= 0 ? digits.substr(static_cast<std::size_t>(integerDigits))
                         : std::string(static_cast<std::size_t>(-integerDigits), '0') + digits;
  // Padded or cut to maxDecimals, then trailing zeros beyond minDecimals are dropped.
  decimalPart.resize(static_cast<std::size_t>(maxDecimals), '0');
  while (static_cast<int>(decimalPart.size()) > minDecimals && decimalPart.back() == '0') {
    decimalPart.pop_back();
  }
  while (!integerPart.empty() && integerPart.front() == '0') integerPart.erase(0, 1);
  if (static_cast<int>(integerPart.size()) < minIntegerDigits) {
    integerPart.insert(0, static_cast<std::size_t>(minIntegerDigits) - integerPart.size(), '0');
  }
  if (grouping) {
    // A separator goes in every three digits from the right: 1234567 becomes 1,234,567.
    for (int i = static_cast<int>(integerPart.size()) - 3; i > 0; i -= 3) {
      integerPart.insert(static_cast<std::size_t>(i), 1, settings.thousandSeparator);
    }
  }
  // A value that rounds to all zeros gets no minus sign: -0.001 at two places gives .00, not -.00.
  const bool isZero = integerPart.find_first_not_of("0,") == std::string::npos &&
                      decimalPart.find_first_not_of('0') == std::string::npos;
  std::string out = prefix;
  // The sign goes after the prefix, right before the digits.
  if (value < 0 && !isZero) out += '-';
  out += integerPart;
  if (!decimalPart.empty()) {
    out += settings.decimalSeparator;
    out += decimalPart;
  }
  out += suffix;
  return out;
}

double strToFloat(std::string_view text, const FormatSettings& settings) {
  const std::string trimmed = trimBlanks(text);
  const auto fail = [&]() -> Error {
    return Error("'" + std::string(text) + "' is not a valid floating point value");
  };
  // Rewrite into the C library's own form so the user's locale plays no part.
  std::string canonical;
  bool digits = false;
  // Only digits, decimalSeparator, signs and e/E are allowed; anything else fails, including '.'
  // when the separator is another character.
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
      canonical += c;
    } else if (c == settings.decimalSeparator) {
      canonical += '.';
    } else if (c == '+' || c == '-' || c == 'e' || c == 'E') {
      canonical += c;
    } else {
      throw fail();
    }
  }
  // Text with no digit, such as "." or "-", fails before from_chars is reached.
  if (!digits) throw fail();
  // from_chars, unlike strtod, ignores the C locale that the window toolkit sets.
  double result = 0;
  const char* first = canonical.c_str();
  // from_chars does not take a leading '+', so it is skipped here.
  if (*first == '+') ++first;
  const char* last = canonical.c_str() + canonical.size();
  const auto [end, error] = std::from_chars(first, last, result);
  // Trailing text that from_chars did not use fails, so "1e5e" is rejected; so does an
  // out-of-range value.
  if (error != std::errc() || end != last) throw fail();
  return result;
}

}  // namespace netupdate::common
