/*
 * Keeps a per-year run log in the user folder, one line per event in the form "TIME EVENT run=ID
 * key=value ...", and reads the last run back from it. Each RunLog method turns a stage's report
 * into facts, every value passed through quoted so that a line never breaks, and write adds the
 * time, the event and the process id before appending. start is the only place the file is handed
 * to logfile::rotate, and it resets the clock that end measures from. lastRun and runLogState
 * parse the same format with bareFact and isEvent, to report the latest run's exit code and why
 * the log cannot be written.
 */
#include "app/run_log.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/log_file.h"
#include "app/platform.h"
#include "app/shell_rules.h"
#include "common/sha256.h"

namespace netupdate::app {

namespace {

namespace fs = std::filesystem;

// A value longer than this is cut: the page's texts reach the log, and a
// line stays a line a person can read.
constexpr std::size_t kLongestValue = 4000;
// check reads no more of a log than one past its limit could hold.
constexpr std::size_t kLongestRead = 4 * 1024 * 1024;

std::string logName(int year) {
  return "netupdate-" + std::to_string(year) + ".log";
}

std::string olderName(int year) {
  return "netupdate-" + std::to_string(year) + ".1.log";
}

std::string inFolder(const std::string& folder, const std::string& name) {
  // An empty folder yields an empty path rather than a bare file name; whyNotWritable and
  // runLogState test for that.
  return folder.empty() ? std::string() : folder + pathSeparator() + name;
}

// Where a multi-byte character begins, so a cut value stays UTF-8.
std::size_t characterStart(std::string_view text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // Steps back over continuation bytes (10xxxxxx) so the cut falls on a lead byte, and the
  // character starting there is dropped whole.
  return at;
}

// A value as it stands in a line: bare when it is one word, else in quotes,
// a quote in it doubled and line breaks and other control characters
// escaped, so one event is always one line. Backslashes stay as they are:
// Windows paths are read as they are written.
std::string quoted(std::string_view value) {
  std::string_view shown = value;
  bool cut = false;
  if (shown.size() > kLongestValue) {
    // Example: a 5000-byte value whose byte 4000 is the second byte of a two-byte character keeps
    // only its first 3999 bytes.
    shown = shown.substr(0, characterStart(shown, kLongestValue));
    cut = true;
  }
  // A cut value and an empty one are always quoted, so the ellipsis and an empty "" both show.
  bool bare = !shown.empty() && !cut;
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // A space, any control byte, DEL or a quote forces quotes; bytes above 0x7F, as in UTF-8 text,
    // stay bare.
    if (byte <= ' ' || byte == 0x7F || c == '"') bare = false;
  }
  if (bare) return std::string(shown);
  std::string text = "\"";
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      // Example: say "hi" is written as "say ""hi""".
      text += "\"\"";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < ' ' || byte == 0x7F) {
      // Other control bytes become two lowercase hex digits, e.g. byte 0x1B as \x1b.
      constexpr const char* kDigits = "0123456789abcdef";
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    } else {
      text += c;
    }
  }
  // The ellipsis sits inside the closing quote, marking that the value was cut.
  return text + (cut ? "…\"" : "\"");
}

std::string fact(const char* key, std::string_view value) {
  return std::string(" ") + key + "=" + quoted(value);
}

std::string price(float value) {
  // Prices use the pattern "0.00", two decimals.
  return common::formatFloat("0.00", static_cast<double>(value));
}

const char* answerWord(common::DialogResult answer) {
  switch (answer) {
    case common::DialogResult::Yes:
      return "yes";
    case common::DialogResult::No:
      return "no";
    case common::DialogResult::Ok:
      return "ok";
    case common::DialogResult::Cancel:
      break;
  }
  // Cancel, and any value outside the listed ones, reads as "closed".
  return "closed";
}

std::string fuelFacts(const common::TUza& uza, const common::Date& datum) {
  return fact("uzaid", std::to_string(uza.uzaid)) + fact("fuel", uza.umegnev) +
         fact("category", uza.megnev) + fact("date", common::formatDate("yyyy.MM.dd", datum));
}

// The facts of a line that is "TIME EVENT fact=value ...": key's bare value.
std::string bareFact(std::string_view line, std::string_view key) {
  const std::string marker = " " + std::string(key) + "=";
  const std::size_t at = line.find(marker);
  // A missing key gives an empty string.
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + marker.size();
  const std::size_t to = line.find(' ', from);
  // Only a bare value comes back whole; for a quoted one this returns just up to its first space.
  return std::string(line.substr(from, to == std::string_view::npos ? to : to - from));
}

bool isEvent(std::string_view line, std::string_view event) {
  const std::size_t space = line.find(' ');
  // True only when the word after the first space is exactly event and is followed by a space.
  return space != std::string_view::npos && line.substr(space + 1, event.size()) == event &&
         line.substr(space + 1 + event.size(), 1) == " ";
}

// Why nothing could be written where the log goes, found without making
// anything that stays.
std::string whyNotWritable(const std::string& folder, const std::string& path) {
  // No user folder is named: the message says so instead of giving a file system reason.
  if (path.empty()) return "a rendszer nem nevez meg felhasználói mappát";
  std::error_code error;
  const fs::file_status file = fs::status(pathFromUtf8(path), error);
  if (fs::exists(file)) {
    // An existing regular file is checked for appending; anything else at that path gives a "not a
    // file" message.
    return fs::is_regular_file(file) ? logfile::whyNotAppendable(path) : "nem fájl";
  }
  // The nearest folder there is: the run makes the rest.
  fs::path existing = pathFromUtf8(folder);
  // has_relative_path ends the walk at a root or an empty path when no part of the folder exists.
  while (!fs::exists(fs::status(existing, error)) && existing.has_relative_path()) {
    existing = existing.parent_path();
  }
  if (!fs::is_directory(fs::status(existing, error))) {
    const std::u8string name = existing.u8string();
    // Something other than a folder found on the way gives its name with a "not a folder" message.
    return std::string(name.begin(), name.end()) + " nem mappa";
  }
  const std::u8string name = existing.u8string();
  return logfile::whyNoFileIn(std::string(name.begin(), name.end()));
}

}  // namespace

RunLog::RunLog(int year) : RunLog(year, logfile::userFolder(), kLimit) {}

RunLog::RunLog(int year, std::string folder, std::uint64_t limit)
    : m_year(year),
      m_folder(std::move(folder)),
      m_path(inFolder(m_folder, logName(year))),
      m_older(inFolder(m_folder, olderName(year))),
      m_limit(limit),
      m_run(logfile::processId()),
      m_started(std::chrono::steady_clock::now()) {}

void RunLog::write(const std::string& event, const std::string& facts) {
  if (!enabled()) return;
  try {
    logfile::append(m_path, logfile::localTime() + " " + event + " run=" + std::to_string(m_run) +
                                facts + logfile::lineEnd());
  } catch (...) {
    // Out of memory for a line: the run goes on without it.
  }
}

void RunLog::start(const Start& start) {
  if (!enabled()) return;
  m_started = std::chrono::steady_clock::now();
  // Only here, between runs: each file holds whole runs.
  if (logfile::makeFolder(m_folder)) logfile::rotate(m_path, m_older, m_limit);
  std::string facts = fact("version", NETUPDATE_VERSION) + fact("year", std::to_string(m_year)) +
                      fact("bits", std::to_string(sizeof(void*) * 8)) +
                      fact("dir", start.workingDirectory) + fact("database", start.database) +
                      fact("server", start.server) + fact("user", start.user);
  if (start.developer) facts += fact("mode", "developer");
  write("start", facts);
}

void RunLog::page(const std::string& url, const std::string& file, std::string_view body,
                  bool printForm) {
  if (!enabled()) return;
  write("page", fact("url", url) + fact("file", file) + fact("bytes", std::to_string(body.size())) +
                    fact("sha256", common::sha256Hex(body)) +
                    fact("form", printForm ? "print" : "ordinary"));
}

void RunLog::table(const std::vector<int>& months, const std::vector<std::string>& fuels,
                   const std::string& question, common::DialogResult answer, const char* pricing) {
  if (!enabled()) return;
  std::string monthList;
  for (const int month : months) {
    // Months are two digits joined by commas, e.g. {3, 11} as 03,11.
    monthList +=
        (monthList.empty() ? "" : ",") + std::string(month < 10 ? "0" : "") + std::to_string(month);
  }
  std::string fuelList;
  for (const std::string& fuel : fuels) fuelList += (fuelList.empty() ? "" : ",") + fuel;
  std::string facts = fact("months", monthList) + fact("fuels", fuelList);
  // Without a question, neither answer nor pricing is logged.
  if (question.empty()) {
    facts += fact("question", "none");
  } else {
    facts +=
        fact("question", question) + fact("answer", answerWord(answer)) + fact("pricing", pricing);
  }
  write("table", facts);
}

void RunLog::insert(const common::TUza& uza, const common::Date& datum, float nav, bool replaced,
                    bool written) {
  if (!enabled()) return;
  std::string facts = fuelFacts(uza, datum) + fact("price", price(nav));
  if (replaced) facts += fact("replaced", "unpriced row");
  // Only a failed write adds written=no; a written insert carries no such fact.
  if (!written) facts += fact("written", "no");
  write("insert", facts);
}

void RunLog::overwrite(const common::TUza& uza, const common::Date& datum, float stored, float nav,
                       common::DialogResult answer, bool rewritten) {
  if (!enabled()) return;
  write("overwrite", fuelFacts(uza, datum) + fact("stored", price(stored)) +
                         fact("nav", price(nav)) + fact("answer", answerWord(answer)) +
                         fact("rewritten", rewritten ? "yes" : "no"));
}

void RunLog::unchanged(const common::TUza& uza, int count) {
  if (!enabled()) return;
  write("unchanged", fact("uzaid", std::to_string(uza.uzaid)) + fact("fuel", uza.umegnev) +
                         fact("category", uza.megnev) + fact("count", std::to_string(count)));
}

void RunLog::error(const std::string& dialog, const std::string& cause) {
  if (!enabled()) return;
  std::string facts;
  // Each part is left out when empty, so an error line may carry only its time, event and run.
  if (!dialog.empty()) facts += fact("dialog", dialog);
  if (!cause.empty()) facts += fact("cause", cause);
  write("error", facts);
}

void RunLog::end(int exitCode) {
  if (!enabled()) return;
  // Measured from start, or from construction if start was never called.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - m_started);
  write("end", fact("exit", std::to_string(exitCode)) +
                   fact("seconds",
                        common::formatFloat("0.0", static_cast<double>(took.count()) / 1000.0)));
}

std::string runLogPath(int year) {
  return inFolder(logfile::userFolder(), logName(year));
}

std::optional<LastRun> lastRun(std::string_view logText) {
  std::optional<LastRun> last;
  std::string run;
  std::size_t from = 0;
  while (from < logText.size()) {
    std::size_t to = logText.find('\n', from);
    if (to == std::string_view::npos) to = logText.size();
    std::string_view line = logText.substr(from, to - from);
    // For a final line with no newline, to + 1 is past the end and the loop stops.
    from = to + 1;
    // Strips the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (isEvent(line, "start")) {
      // Each start line begins a new candidate, so only the last run started in the text is
      // returned, with no exit code until its own end line turns up.
      last = LastRun{std::string(line.substr(0, line.find(' '))), std::nullopt, {}};
      run = bareFact(line, "run");
    } else if (last && isEvent(line, "end") && bareFact(line, "run") == run) {
      const std::string exit = bareFact(line, "exit");
      try {
        // stoi throws on an empty or non-numeric exit, and then neither the exit code nor the
        // seconds are set.
        last->exitCode = std::stoi(exit);
        last->seconds = bareFact(line, "seconds");
      } catch (const std::exception&) {
        // A line cut short by a full disk: the run's end stays unknown.
      }
    }
  }
  // Empty when the text holds no start line.
  return last;
}

RunLogState runLogState(int year) {
  RunLogState state;
  const std::string folder = logfile::userFolder();
  state.path = inFolder(folder, logName(year));
  // The reason is worked out even when the path is empty.
  state.whyNot = whyNotWritable(folder, state.path);
  // Only the tail up to kLongestRead is read, so a run whose start line lies before it is not
  // found.
  if (!state.path.empty()) state.last = lastRun(logfile::readTail(state.path, kLongestRead));
  return state;
}

}  // namespace netupdate::app
