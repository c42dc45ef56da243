/*
 * Tests RunLog's log format and the lastRun parser, the log's bound across many runs, and its
 * silence where it can't write. The helpers read a log back as raw bytes and strip each line's
 * timestamp, so expectations compare the event and its facts only. Paths and texts hold non-ASCII
 * characters so that UTF-8 is seen to pass through unchanged.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/log_file.h"
#include "app/testing/temp_working_dir.h"

namespace netupdate::app {
namespace {

namespace fs = std::filesystem;
using common::DialogResult;

// Copies the path's UTF-8 bytes into a plain string, the form RunLog's folder argument takes, so
// accented test paths reach it unchanged.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Reads the file in binary mode, so CR LF line ends survive for events to check.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a log, without the time each begins with.
std::vector<std::string> events(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A line must end in CR exactly when the log's line end is CR LF, so a wrong or mixed ending
    // fails the test.
    EXPECT_EQ(line.back() == '\r', std::string(logfile::lineEnd()) == "\r\n") << line;
    if (line.back() == '\r') line.pop_back();
    // Drops everything up to the first space, which is the timestamp; a line without a space is
    // kept whole, since npos plus one wraps to zero.
    lines.push_back(line.substr(line.find(' ') + 1));
  }
  return lines;
}

// Writes the four events of a minimal run: start, table, insert and end. The bounding test relies
// on this count to cut the files into whole runs.
void oneRun(RunLog& log, int exitCode) {
  log.start({false, "C:\\munka", "C:\\adat\\user.fdb", "", "SYSDBA"});
  log.table({1, 2}, {"esz95", "lpg"}, "", DialogResult::No, "");
  log.insert({4, "LPG autógáz", "Autógáz"}, {2026, 2, 1}, 298, false, true);
  log.end(exitCode);
}

// A run's lines as support reads them: the facts in plain words, anything a
// page or a dialog says in quotes with its line breaks escaped, so one event
// is one line whatever the text; the last run is found among another's.
TEST(RunLog, EachEventIsOneLineAndTheLastRunIsFound) {
  const TempWorkingDirectory dir;
  RunLog log(2026, utf8(dir.path() / "state" / "netupdate"), RunLog::kLimit);
  const std::string run = "run=" + std::to_string(logfile::processId());
  const common::TUza benzin{1, "Benzin ESZ-95", "Benzin 95 oktános"};
  log.start({false, "/home/könyvelő", "/adat/user.fdb", "szerver", "SYSDBA"});
  log.page("https://nav.gov.hu/a", "/home/könyvelő/2026_03_01.html", "abc", true);
  log.table({1, 2, 3}, {"esz95/capped", "esz95/market"}, "Kérdés:\r\n„védett”?", DialogResult::Yes,
            "capped");
  log.insert(benzin, {2026, 2, 1}, 572, false, true);
  // Here replaced is true and written is false, which adds both extra facts; the insert above,
  // with false and true, shows them left out.
  log.insert(benzin, {2026, 3, 1}, 612, true, false);
  // Cancel is logged as answer=closed, meaning a dialog shut through its close box.
  log.overwrite(benzin, {2026, 1, 1}, 580, 575.5F, DialogResult::Cancel, false);
  log.unchanged(benzin, 2);
  // Holds quotes, CR LF, a tab and a control byte. The expected line doubles the quotes and writes
  // the others as backslash escapes, while the path's single backslash stays as it is.
  log.error("Hiba \"x\"\r\nC:\\adat\t\x01", "");
  // A 5000-character cause comes out cut to 4000 characters and ended with an ellipsis. An empty
  // dialog or cause leaves its field out, as the two error lines show.
  log.error("", std::string(5000, 'a'));
  log.end(1);

  const std::vector<std::string> lines =
      events(fileText(dir.path() / "state" / "netupdate" / "netupdate-2026.log"));
  const std::string fuel = " uzaid=1 fuel=\"Benzin 95 oktános\" category=\"Benzin ESZ-95\"";
  // The bits fact is the pointer width, for example 64 on a 64-bit build.
  const std::string bits = std::to_string(sizeof(void*) * 8);
  // The ten calls above produce one line each.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "start " + run + " version=" NETUPDATE_VERSION " year=2026 bits=" + bits +
                          " dir=/home/könyvelő database=/adat/user.fdb server=szerver user=SYSDBA");
  EXPECT_EQ(lines[1], "page " + run +
                          " url=https://nav.gov.hu/a file=/home/könyvelő/2026_03_01.html bytes=3 "
                          "sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad "
                          "form=print");
  EXPECT_EQ(lines[2], "table " + run +
                          " months=01,02,03 fuels=esz95/capped,esz95/market "
                          "question=\"Kérdés:\\r\\n„védett”?\" answer=yes pricing=capped");
  EXPECT_EQ(lines[3], "insert " + run + fuel + " date=2026.02.01 price=572.00");
  EXPECT_EQ(lines[4], "insert " + run + fuel +
                          " date=2026.03.01 price=612.00 replaced=\"unpriced row\" "
                          "written=no");
  EXPECT_EQ(lines[5], "overwrite " + run + fuel +
                          " date=2026.01.01 stored=580.00 nav=575.50 answer=closed rewritten=no");
  EXPECT_EQ(lines[6], "unchanged " + run + fuel + " count=2");
  EXPECT_EQ(lines[7], "error " + run + " dialog=\"Hiba \"\"x\"\"\\r\\nC:\\adat\\t\\x01\"");
  EXPECT_EQ(lines[8], "error " + run + " cause=\"" + std::string(4000, 'a') + "…\"");
  // The duration changes from run to run, so only the prefix is fixed.
  EXPECT_TRUE(lines[9].starts_with("end " + run + " exit=1 seconds=")) << lines[9];

  // A run that was killed, one whose end is another's, and lines cut short.
  const std::string text =
      "2026-01-05T08:00:00+01:00 start run=7 year=2026\n"
      "2026-01-05T08:00:09+01:00 end run=7 exit=1 seconds=9.0\n"
      "2026-01-06T08:00:00+01:00 start run=8 year=2026\r\n"
      "2026-01-06T08:00:01+01:00 start run=9 year=2026\r\n"
      "2026-01-06T08:00:02+01:00 end run=8 exit=2 seconds=2.0\r\n"
      "2026-01-06T08:00:03+01:00 end run=9 exi";
  // The text mixes LF and CR LF lines. Run 9 started last; the end after it belongs to run 8, and
  // its own end is cut short, so no exit code is found.
  const std::optional<LastRun> last = lastRun(text);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->started, "2026-01-06T08:00:01+01:00");
  EXPECT_FALSE(last->exitCode);
  // Cut just before run 9's start, run 8 is the last start and nothing follows it.
  const std::optional<LastRun> ended = lastRun(text.substr(0, text.find("2026-01-06T08:00:01")));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->started, "2026-01-06T08:00:00+01:00");
  EXPECT_FALSE(ended->exitCode);
  // Only run 7 is left, and its end matches, giving exit 1 and the seconds as written.
  const std::optional<LastRun> first = lastRun(text.substr(0, text.find("2026-01-06")));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->exitCode, 1);
  EXPECT_EQ(first->seconds, "9.0");
  // An end with no start before it yields no run at all.
  EXPECT_FALSE(lastRun("2026-01-05T08:00:09+01:00 end run=7 exit=1\n"));
}

// Past its limit the log is moved aside at a run's start, so each file holds
// whole runs, the newest is always in the log, and the two stay bounded
// however many runs there are.
TEST(RunLog, StaysBoundedAcrossManyRunsKeepingWholeRuns) {
  const TempWorkingDirectory dir;
  const std::string folder = utf8(dir.path());
  constexpr std::uint64_t kSmallLimit = 4096;
  std::uint64_t longestRun = 0;
  // Each iteration is one run with its own RunLog, so each one has a run start at which the log
  // may be moved aside.
  for (int i = 0; i < 200; ++i) {
    const auto before = fs::exists(dir.path() / "netupdate-2026.log")
                            ? fs::file_size(dir.path() / "netupdate-2026.log")
                            : 0;
    RunLog log(2026, folder, kSmallLimit);
    oneRun(log, i % 3);
    const auto after = fs::file_size(dir.path() / "netupdate-2026.log");
    // A run that followed a move aside leaves a smaller file, so only growth counts toward the
    // longest run.
    if (after > before) longestRun = std::max(longestRun, after - before);
  }
  for (const char* name : {"netupdate-2026.log", "netupdate-2026.1.log"}) {
    const std::string text = fileText(dir.path() / name);
    // A log passes the limit by at most one run before the next start moves it aside, hence the
    // bound of limit plus the longest run.
    EXPECT_LE(text.size(), kSmallLimit + longestRun) << name;
    const std::vector<std::string> lines = events(text);
    // Each oneRun writes four lines. A count not divisible by four, or a group not opening with
    // start and closing with end, would mean a run was split across the two files.
    ASSERT_EQ(lines.size() % 4, 0u) << name;
    for (std::size_t i = 0; i < lines.size(); i += 4) {
      EXPECT_TRUE(lines[i].starts_with("start ")) << name << ": " << lines[i];
      EXPECT_TRUE(lines[i + 3].starts_with("end ")) << name << ": " << lines[i + 3];
    }
  }
  const std::optional<LastRun> last = lastRun(fileText(dir.path() / "netupdate-2026.log"));
  ASSERT_TRUE(last);
  // The last run had i = 199, so its exit code is 199 % 3 = 1.
  EXPECT_EQ(last->exitCode, 199 % 3);
  // Only the log and one moved-aside file exist, because each move aside replaces the previous
  // one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A log that can't be written is left out without a word: the folder is a
// file, or the log's name is a folder. A log made without a year writes
// nothing anywhere.
TEST(RunLog, NothingWrittenWhereNothingCanBe) {
  const TempWorkingDirectory dir;
  std::ofstream(dir.path() / "file") << "x";
  fs::create_directories(dir.path() / "taken" / "netupdate-2026.log");
  // Three places a log can't go: a folder that is a file, a folder beneath that file, and a folder
  // where the log's name is taken by a directory.
  for (const fs::path& folder :
       {dir.path() / "file", dir.path() / "file" / "netupdate", dir.path() / "taken"}) {
    RunLog log(2026, utf8(folder), RunLog::kLimit);
    oneRun(log, 1);
  }
  RunLog none;
  EXPECT_FALSE(none.enabled());
  oneRun(none, 1);
  EXPECT_EQ(fileText(dir.path() / "file"), "x");
  EXPECT_TRUE(fs::is_empty(dir.path() / "taken" / "netupdate-2026.log"));
  // Three entries remain: the file, the folder named taken and the directory inside it. Nothing
  // else was created.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()),
                          fs::recursive_directory_iterator()),
            3);
}

}  // namespace
}  // namespace netupdate::app
