/*
 * Looks up errno's text through std::system_category, ignoring the language argument, then strips
 * trailing control characters, spaces and periods.
 */
#include <system_error>

#include "common/os_error.h"

namespace netupdate::common {

std::string osErrorText(std::uint32_t code, OsErrorLanguage) {
  std::string text = std::system_category().message(static_cast<int>(code));
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace netupdate::common
