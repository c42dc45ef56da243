/*
 * Tests the POSIX log file functions, and RunLog on top of them, with real processes and files in
 * a temporary working directory. Forked children write the log and are either killed or left to
 * finish, and the parent reads back what reached the disk. StateHome sets XDG_STATE_HOME for one
 * scope, so runLogState can be pointed at chosen folders.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/log_file.h"
#include "app/run_log.h"
#include "app/testing/temp_working_dir.h"

namespace netupdate::app {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// XDG_STATE_HOME for as long as it lives.
class StateHome {
 public:
  // Keeps the earlier value so it can be restored; an earlier value that is empty is restored as
  // unset.
  explicit StateHome(const std::string& value) {
    if (const char* before = std::getenv("XDG_STATE_HOME")) m_before = before;
    ::setenv("XDG_STATE_HOME", value.c_str(), 1);
  }
  ~StateHome() {
    if (m_before.empty()) {
      ::unsetenv("XDG_STATE_HOME");
    } else {
      ::setenv("XDG_STATE_HOME", m_before.c_str(), 1);
    }
  }
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;

 private:
  std::string m_before;
};

// A run killed between two events has left every line before, whole: the
// child writes two and waits on a pipe that never speaks until it is killed.
TEST(LogFilePosix, AKilledRunKeepsItsLinesSoFar) {
  const TempWorkingDirectory dir;
  int ready[2];
  int never[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(never), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child writes a start and one insert through a real RunLog, signals the parent, then blocks
  // reading a pipe nobody writes, so it is still inside the run when it is killed.
  if (child == 0) {
    RunLog log(2026, dir.path().string(), RunLog::kLimit);
    log.start({false, "/munka", "/adat/user.fdb", "", "SYSDBA"});
    log.insert({2, "Gázolaj", "Dízel"}, {2026, 1, 1}, 592, false, true);
    const char done = 'x';
    char nothing = 0;
    if (::write(ready[1], &done, 1) == 1) static_cast<void>(::read(never[0], &nothing, 1));
    ::_exit(0);
  }
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (const int fd : {ready[0], ready[1], never[0], never[1]}) ::close(fd);
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::string text = fileText(dir.path() / "netupdate-2026.log");
  const std::string run = " run=" + std::to_string(child);
  EXPECT_NE(text.find(" start" + run + " "), std::string::npos) << text;
  EXPECT_NE(text.find(" insert" + run +
                      " uzaid=2 fuel=Dízel category=Gázolaj date=2026.01.01 price=592.00\n"),
            std::string::npos)
      << text;
  // There is no end line because the run never reached RunLog::end, and lastRun then reports no
  // exit code.
  EXPECT_EQ(text.find(" end"), std::string::npos) << text;
  const std::optional<LastRun> last = lastRun(text);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->exitCode);
}

// Two windows at once: their lines follow each other, never one inside another.
TEST(LogFilePosix, LinesOfTwoRunsAtOnceNeverMix) {
  const TempWorkingDirectory dir;
  const std::string path = (dir.path() / "both.log").string();
  constexpr int kLines = 2000;
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      // Child 0 writes lines of 300 'a', child 1 lines of 300 'b', each line in its own append
      // call; any interleaving would show up as a line of the wrong length or of mixed letters.
      const std::string line = std::string(300, static_cast<char>('a' + i)) + "\n";
      bool all = true;
      for (int n = 0; n < kLines; ++n) all = logfile::append(path, line) && all;
      ::_exit(all ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(fileText(path));
  int lines[2] = {0, 0};
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.size(), 300u);
    ASSERT_TRUE(line == std::string(300, 'a') || line == std::string(300, 'b')) << line;
    ++lines[line[0] - 'a'];
  }
  EXPECT_EQ(lines[0], kLines);
  EXPECT_EQ(lines[1], kLines);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // append creates the file with mode 0600, so only its owner can read it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// What check says of the log: its place under XDG_STATE_HOME, whether a run
// could write it, found without leaving anything behind, and the last run.
TEST(LogFilePosix, StateOfTheLogForTheCheck) {
  const TempWorkingDirectory dir;
  std::ofstream(dir.path() / "file") << "x";
  struct Case {
    std::string stateHome;
    bool writable;
  };
  // In order: a folder not yet made, which is writable; a regular file where the state home should
  // be; a path below that file, where no folder can be made.
  const Case cases[] = {
      {(dir.path() / "new" / "state").string(), true},
      {(dir.path() / "file").string(), false},
      {(dir.path() / "file" / "state").string(), false},
  };
  for (const Case& c : cases) {
    const StateHome home(c.stateHome);
    const RunLogState state = runLogState(2026);
    EXPECT_EQ(state.path, c.stateHome + "/netupdate/netupdate-2026.log");
    EXPECT_EQ(state.whyNot.empty(), c.writable) << c.stateHome << ": " << state.whyNot;
    EXPECT_FALSE(state.last);
  }
  // Checking the first case did not leave behind the folders it would make.
  EXPECT_FALSE(fs::exists(dir.path() / "new" / "state"));
  {
    // A relative XDG_STATE_HOME is ignored in favour of HOME/.local/state/netupdate.
    const StateHome relative("state");
    EXPECT_EQ(runLogState(2026).path.find("/.local/state/netupdate/"),
              0u + std::string(std::getenv("HOME")).size());
  }

  const StateHome home((dir.path() / "new").string());
  {
    RunLog log(2026);
    log.start({false, "/munka", "/adat/user.fdb", "", "SYSDBA"});
    log.end(2);
  }
  const RunLogState state = runLogState(2026);
  EXPECT_TRUE(state.whyNot.empty()) << state.whyNot;
  ASSERT_TRUE(state.last);
  EXPECT_EQ(state.last->exitCode, 2);
  // Only the log itself is there: the probe file from whyNoFileIn has been removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "new" / "netupdate"),
                          fs::directory_iterator()),
            1);
  fs::remove(dir.path() / "new" / "netupdate" / "netupdate-2026.log");
  // A folder under the log's name cannot be written as a log, and the check reports it with its
  // own text.
  fs::create_directory(dir.path() / "new" / "netupdate" / "netupdate-2026.log");
  EXPECT_EQ(runLogState(2026).whyNot, "nem fájl");
}

}  // namespace
}  // namespace netupdate::app
