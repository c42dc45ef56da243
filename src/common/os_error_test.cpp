#include "common/os_error.h"

#include <gtest/gtest.h>

namespace netupdate::common {
namespace {

// The text stands inside messages of ours ("Cannot create file \"...\".
// <text>"): the system's own line break and closing period are gone, in
// either language. Both platforms have a text for each of these codes.
TEST(OsErrorText, TheSystemsWordsWithoutTheirEnding) {
  for (const std::uint32_t code : {2u, 5u, 13u}) {
    for (const OsErrorLanguage language : {OsErrorLanguage::User, OsErrorLanguage::EnglishFirst}) {
      const std::string text = osErrorText(code, language);
      SCOPED_TRACE(text);
      ASSERT_FALSE(text.empty()) << code;
      EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
      EXPECT_NE(text.back(), '.');
    }
  }
}

}  // namespace
}  // namespace netupdate::common
