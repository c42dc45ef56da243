#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/format_settings.h"
#include "common/prices.h"
#include "common/user_interface.h"

namespace netupdate::app {

// What each run of the window of a year did to the host's prices, for the
// bookkeeper and the host's support: netupdate-YYYY.log in the user's own
// folder, one line per event as it happens ("2026-03-01T09:15:02+01:00
// insert run=4711 ..."). The default build keeps none: a RunLog made
// without a year does nothing. Nothing it does throws or changes the run: a
// line that can't be written is left out. The password is never given to it.
class RunLog {
 public:
  // Past this, the log is moved aside whole at the next run's start,
  // replacing the one moved aside before (netupdate-YYYY.1.log).
  static constexpr std::uint64_t kLimit = 1024 * 1024;

  // Records nothing.
  RunLog() = default;
  // The log of the window of `year`, in the user's own folder.
  explicit RunLog(int year);
  // The same in `folder`, moved aside past `limit`.
  RunLog(int year, std::string folder, std::uint64_t limit);

  bool enabled() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }

  struct Start {
    bool developer = false;
    std::string workingDirectory;
    std::string database;  // as given
    std::string server;
    std::string user;
  };
  void start(const Start& start);
  void page(const std::string& url, const std::string& file, std::string_view body, bool printForm);
  // `fuels` as the page's columns name them; `question` empty when none was
  // asked, `pricing` the price taken where a fuel has two.
  void table(const std::vector<int>& months, const std::vector<std::string>& fuels,
             const std::string& question, common::DialogResult answer, const char* pricing);
  // `replaced`: a stored row without a usable price gave way to it.
  // `written`: false when the write failed (the error follows).
  void insert(const common::TUza& uza, const common::Date& datum, float price, bool replaced,
              bool written);
  void overwrite(const common::TUza& uza, const common::Date& datum, float stored, float nav,
                 common::DialogResult answer, bool rewritten);
  void unchanged(const common::TUza& uza, int count);
  // A dialog's text, or a cause for the dialog before it, or both.
  void error(const std::string& dialog, const std::string& cause);
  void end(int exitCode);

 private:
  void write(const std::string& event, const std::string& facts);

  int m_year = 0;
  std::string m_folder;
  std::string m_path;
  std::string m_older;
  std::uint64_t m_limit = kLimit;
  unsigned long m_run = 0;
  std::chrono::steady_clock::time_point m_started{};
};

// Where the window of `year` keeps its log; empty when the system names no
// folder of the user's own.
std::string runLogPath(int year);

// The last run a log's text holds: its last start, and the end of the same
// run after it, when there is one.
struct LastRun {
  std::string started;          // the start line's time
  std::optional<int> exitCode;  // none: no end (killed, or still running)
  std::string seconds;          // how long it took, as the end line says
};
std::optional<LastRun> lastRun(std::string_view logText);

// What the administrator's check says of a year's log.
struct RunLogState {
  std::string path;    // empty: the system names no folder
  std::string whyNot;  // empty when it can be written
  std::optional<LastRun> last;
};
// Changes nothing: the folder is not made, and a file made to find out is
// removed.
RunLogState runLogState(int year);

}  // namespace netupdate::app
