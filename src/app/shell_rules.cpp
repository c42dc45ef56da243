/*
 * Small, stateless rules of the window's shell: the database and page addresses it uses, its
 * start-up checks, the page file's name and removal, and the text of the unhandled-error report.
 */
#include "app/shell_rules.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/platform.h"

namespace netupdate::app {

namespace fs = std::filesystem;

std::string developerDatabasePath(const std::string& ev) {
  return "g:\\VARKONA.WIN\\" + ev + "\\user\\user.fdb";
}

std::string pageLink() {
  // std::getenv gives null for an unset variable, which the overload treats the same as empty
  // text.
  return pageLink(std::getenv(kPageLinkVariable));
}

std::string pageLink(const char* replacement) {
  if (replacement != nullptr && *replacement != '\0') return replacement;
  return kPageLink;
}

std::string startUpMessage(int argumentCount) {
  // Three or more arguments let the run start. None at all gets the message for a start outside
  // the host; one or two get the message for wrong parameters.
  if (argumentCount >= 3) return {};
  if (argumentCount == 0) return "A program csak az ZEPA programból indítható!";
  return "A program nem megfelő paraméterekkel lett indítva!";
}

bool developerMarkerPresent() {
  std::error_code error;
  return fs::is_regular_file(kDeveloperMarker, error);
}

std::string joinServer(const std::string& server, const std::string& adatbazis) {
  if (server.empty()) return adatbazis;
  // For example, szerver and /adat/user.fdb give szerver:/adat/user.fdb.
  return server + ":" + adatbazis;
}

std::string pageFileName(const std::string& programDir, const common::Date& date) {
  return programDir + pathSeparator() + common::formatDate("YYYY_MM_DD", date) + ".html";
}

fs::path pathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

void deleteFileIfPresent(const std::string& path) {
  const fs::path file = pathFromUtf8(path);
  std::error_code error;
  // symlink_status looks at a link itself, so a link to a directory is removed as a file.
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !fs::exists(status) || fs::is_directory(status)) return;
  fs::remove(file, error);
}

std::string unhandledErrorText(std::string_view message) {
  std::string text(message);
  // The cast keeps bytes above 127 positive. Text ending in a UTF-8 letter or in 'a' (97) gets a
  // period; text ending in '!' (33) or '.' does not.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 46) text += '.';
  return text;
}

}  // namespace netupdate::app
