#include <windows.h>

#include "common/os_error.h"
#include "common/wide_text.h"

namespace netupdate::common {

namespace {

// Empty when the system has no text for the code in that language; 0 lets
// the system choose: the user's language, then its own defaults.
std::string formatted(DWORD code, DWORD language) {
  wchar_t* found = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&found), 0, nullptr);
  std::string text;
  if (length != 0 && found != nullptr) text = narrow(std::wstring_view(found, length));
  ::LocalFree(found);
  return text;
}

}  // namespace

std::string osErrorText(std::uint32_t code, OsErrorLanguage language) {
  std::string text;
  if (language == OsErrorLanguage::EnglishFirst) {
    text = formatted(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  }
  if (text.empty()) text = formatted(code, 0);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace netupdate::common
