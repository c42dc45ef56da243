#pragma once

#include <cstdint>
#include <string>

namespace netupdate::common {

enum class OsErrorLanguage {
  // The language the system picks for the user.
  User,
  // English where the system has it, which is what a search or a support
  // call needs; else the user's.
  EnglishFirst,
};

// The operating system's text for an error code (errno on POSIX; a
// GetLastError() code or an HRESULT on Windows) without the trailing
// blanks, line breaks and periods it may end in, so it can stand inside a
// message of ours. Empty when the system has no text for the code. One
// implementation file per platform; POSIX has one language, its locale's.
std::string osErrorText(std::uint32_t code, OsErrorLanguage language = OsErrorLanguage::User);

}  // namespace netupdate::common
