/*
 * Tests TMainFrm through a recording view and stage doubles that write into one shared list of
 * strings, so each test can compare the exact order of what the window did: labels, pumps, waits,
 * dialogs, stage calls, pointer changes and the close. A Window fixture builds the frame in a
 * temporary working directory. start() plays what a shell does, and the tests then drive
 * activations, clicks, queued input and the event loop by hand. The cases cover runs and exit
 * codes, argument parsing, developer mode, start-up failures, unhandled errors and when a close is
 * allowed.
 */
#include "app/main_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"
#include "app/shell_rules.h"
#include "app/testing/recording_view.h"
#include "app/testing/stage_double.h"
#include "app/testing/temp_working_dir.h"
#include "common/error.h"

namespace netupdate::app {
namespace {

namespace fs = std::filesystem;
using common::DialogResult;
using Log = std::vector<std::string>;

// Four arguments after the program name, which FormActivate reads in order as database, user,
// password and server.
constexpr const char* kFourArguments = "netupdate.exe user.fdb SYSDBA masterkey dbhost";

const char* const kDownloading = "Adatok letöltése...";
const char* const kParsing = "Adatok feldolgozása...";
const char* const kWriting = "Adatok beírása az adatbázisba...";

// The entry the recording view logs when Label4 changes to text.
std::string label4(const char* text) {
  return std::string("Label4 = ") + text;
}

// The entry logged when FormActivate shows the default edition's link in Label2.
std::string label2Link() {
  return "Label2 = " + pageLink();
}

// A TMainFrm over a recording view, in a working directory of its own; the
// stage doubles and the view share one log.
struct Window {
  // The frame is the last member, so the directory, log and view it uses already exist when its
  // constructor calls the stage factory.
  explicit Window(const std::string& rawCommandLine, Edition edition = {})
      : frame(view, CommandLine::fromRawLine(rawCommandLine), stageDoubleFactory(log, &stages),
              std::move(edition)) {
    view.attach(&frame);
  }

  // What a shell does: FormCreate, then the event loop shows the window,
  // which gets the focus, and runs what is posted.
  void start() {
    frame.FormCreate();
    view.activate();
    view.returnToEventLoop();
  }

  // The page file FormActivate would use today, in the current working directory, which is the
  // fixture's temporary one.
  static std::string pageFile() { return pageFileName(currentDirectory(), today()); }
  static bool pageFileExists() { return fs::exists(pathFromUtf8(pageFile())); }
  static void writePageFile() { std::ofstream(pathFromUtf8(pageFile())) << "leftover"; }

  std::ptrdiff_t count(const std::string& entry) const {
    return std::count(log->begin(), log->end(), entry);
  }

  // The entries from `first` on, e.g. what a click added.
  Log logFrom(std::size_t first) const {
    return Log(log->begin() + static_cast<std::ptrdiff_t>(first), log->end());
  }

  // Declared first, so it is the working directory while the frame is built, and it is restored
  // only after the frame is gone.
  TempWorkingDirectory dir;
  std::shared_ptr<Log> log = std::make_shared<Log>();
  RecordingView view{log};
  StageDouble* stages = nullptr;
  TMainFrm frame;
};

// The window of a year: its year's developer database, `link` on NAV's
// site, and Label2 on the year's page once the download has found it. Its
// log has the run from start to end, in the folder the edition names.
TEST(MainFrm, AYearsWindowShowsWhereItsPricesComeFrom) {
  const TempWorkingDirectory logFolder;
  Edition edition;
  // A year build: ev becomes 2026, the log goes to netupdate-2026.log in logFolder, and link
  // points at the site's section page.
  edition.navYear = 2026;
  const std::u8string folder = logFolder.path().u8string();
  edition.logFolder.assign(folder.begin(), folder.end());
  // Held in an optional so the frame can be destroyed mid-test, which writes the log's end line
  // before the file is read.
  std::optional<Window> window;
  window.emplace("netupdate.exe", edition);
  Window& w = *window;
  // An empty debugfq.txt file in the working directory puts the window in developer mode, so no
  // arguments are needed.
  std::ofstream("debugfq.txt");
  const std::string yearPage = "https://nav.gov.hu/ugyfeliranytu/uzemanyag/2026-ban";
  w.start();
  // In developer mode the database comes from developerDatabasePath with the edition's year.
  EXPECT_EQ(w.frame.state().adatbazis, R"(g:\VARKONA.WIN\2026\user\user.fdb)");
  EXPECT_EQ(w.frame.state().link, "https://nav.gov.hu/ugyfeliranytu/uzemanyag");
  EXPECT_EQ(w.view.labelText(ViewLabel::Label2), w.frame.state().link);
  w.stages->download = [&](RunState& state, common::UserInterface&) {
    state.yearPage = yearPage;
    // Returning false means nothing was saved, yet Label2 still moves to the year page.
    return false;
  };
  w.frame.Button1Click();
  EXPECT_EQ(w.view.labelText(ViewLabel::Label2), yearPage) << "found, even if not fetched";
  window.reset();

  std::ifstream in(logFolder.path() / "netupdate-2026.log");
  std::vector<std::string> lines;
  // Drops each line's leading field, up to and including the first space.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  // Only the start and end lines reach the file.
  ASSERT_EQ(lines.size(), 2u);
  // The start line records the developer database and user, the empty server quoted, and the mode,
  // but no password.
  EXPECT_TRUE(lines[0].ends_with(
      R"( database=g:\VARKONA.WIN\2026\user\user.fdb server="" user=SYSDBA mode=developer)"))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("end run=")) << lines[1];
}

TEST(MainFrm, RunOutcomesAndExitCodes) {
  struct Case {
    const char* name;
    bool downloaded;
    bool connected;
    DialogResult answer;
    int exitCode;
    Log log;
  };
  const std::string noConnection = "Error: Nem sikerült kapcsolódni az adatbázishoz!";
  // Exit code 1 when AdatBetolt returns true, 2 when it returns false, and 0 when the download
  // fails and the later stages never run.
  const Case cases[] = {
      {"reconciled",
       true,
       true,
       DialogResult::Yes,
       1,
       {"busy pointer", label2Link(), label4(kDownloading), "pump", "OldalLetolt", label4(kParsing),
        "pump", "wait 1000", "Feldolgoz", label4(kWriting), "pump", "wait 1000", "AdatBetolt",
        "Confirm: Felülírjam?", "normal pointer", "closeWindow"}},
      {"no connection",
       true,
       false,
       DialogResult::Ok,
       2,
       {"busy pointer", label2Link(), label4(kDownloading), "pump", "OldalLetolt", label4(kParsing),
        "pump", "wait 1000", "Feldolgoz", label4(kWriting), "pump", "wait 1000", "AdatBetolt",
        noConnection, "normal pointer", "closeWindow"}},
      {"download failed",
       false,
       true,
       DialogResult::Ok,
       0,
       {"busy pointer", label2Link(), label4(kDownloading), "pump", "OldalLetolt",
        "Error: Socket Error # 10061\r\nConnection refused.", "normal pointer", "closeWindow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w(kFourArguments);
    // A leftover page file from an earlier run, which FormActivate must delete before downloading.
    Window::writePageFile();
    bool leftoverGone = false;
    bool busyDuringRun = false;
    bool closableDuringRun = true;
    w.stages->download = [&](RunState&, common::UserInterface& ui) {
      leftoverGone = !Window::pageFileExists();
      busyDuringRun = w.view.busy();
      // Checked inside the run: neither the user nor anyone else may close the window while it
      // works.
      closableDuringRun = w.frame.userMayClose() || w.frame.closeAccepted();
      if (!c.downloaded) ui.showError("Socket Error # 10061\r\nConnection refused.");
      return c.downloaded;
    };
    w.stages->reconcile = [&](RunState&, common::UserInterface& ui) {
      if (!c.connected) {
        // As the real stage does: the error, then the close request.
        ui.showError("Nem sikerült kapcsolódni az adatbázishoz!");
        ui.requestClose();
        return false;
      }
      // Yes makes AdatBetolt return true, so the exit code is 1.
      return ui.confirm("Felülírjam?") == DialogResult::Yes;
    };
    w.view.answerNext(c.answer);
    w.start();

    EXPECT_EQ(*w.log, c.log);
    EXPECT_EQ(w.frame.exitCode(), c.exitCode);
    EXPECT_TRUE(leftoverGone);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_FALSE(closableDuringRun);
    EXPECT_FALSE(Window::pageFileExists());
    EXPECT_TRUE(w.view.closed());

    const RunState& state = w.frame.state();
    // joinServer puts the server before the database with a colon: dbhost and user.fdb give
    // dbhost:user.fdb.
    EXPECT_EQ(state.adatbazis, "dbhost:user.fdb");
    EXPECT_EQ(state.username, "SYSDBA");
    EXPECT_EQ(state.password, "masterkey");
    EXPECT_EQ(state.server, "dbhost");
    EXPECT_EQ(state.ProgramDir, currentDirectory());
    EXPECT_EQ(state.TempFile, Window::pageFile());
    // The double sets no yearPage, so Label2 keeps the page link.
    EXPECT_EQ(w.view.labelText(ViewLabel::Label2), pageLink());
  }
}

TEST(MainFrm, EmptyQuotedArgumentTakesNoPositionAndThreeMeanNoServer) {
  // The empty quoted argument is dropped, so pw becomes the third argument, the password, and
  // there is no fourth, the server.
  Window w(R"(netupdate.exe "C:\ZEPA 2018\user.fdb" SYSDBA "" pw)");
  w.start();
  EXPECT_EQ(w.frame.state().adatbazis, R"(C:\ZEPA 2018\user.fdb)");
  EXPECT_EQ(w.frame.state().password, "pw");
  EXPECT_EQ(w.frame.state().server, "");
  // With only three arguments the run still completes, and the default double's reconcile gives
  // exit code 1.
  EXPECT_EQ(w.frame.exitCode(), 1);
}

// Throws an error wrapping a lower one, for the case where the box shows the innermost message.
void throwNested() {
  try {
    throw std::runtime_error("Read error: Input/output error");
  } catch (...) {
    std::throw_with_nested(common::Error("Cannot parse the page"));
  }
}

TEST(MainFrm, UnhandledErrorEndsTheHandlerWhereItStands) {
  struct Case {
    std::string stage;
    std::function<void()> raise;
    std::string box;
    const char* activity;
    std::ptrdiff_t stagesRun;
  };
  // Each case raises in one stage. stagesRun counts the stages that started, and box is the
  // message shown, which gains a full stop unless it already ends in one or in '!', or is empty.
  const Case cases[] = {
      {"OldalLetolt", [] { throw common::Error("Cannot create file x.html: Permission denied"); },
       "box: Cannot create file x.html: Permission denied.", kDownloading, 1},
      {"Feldolgoz", throwNested, "box: Read error: Input/output error.", kParsing, 2},
      {"AdatBetolt", [] { throw common::Error("lock conflict on no wait transaction."); },
       "box: lock conflict on no wait transaction.", kWriting, 3},
      {"AdatBetolt", [] { throw common::Error("Wow!"); }, "box: Wow!", kWriting, 3},
      {"Feldolgoz", [] { throw common::Error(""); }, "box: ", kParsing, 2},
      {"Feldolgoz", [] { throw 42; }, "box: Unknown error.", kParsing, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    Window w(kFourArguments);
    w.stages->download = [&](RunState&, common::UserInterface&) {
      if (c.stage == "OldalLetolt") c.raise();
      return true;
    };
    w.stages->parse = [&](RunState&, common::UserInterface&) {
      if (c.stage == "Feldolgoz") c.raise();
    };
    w.stages->reconcile = [&](RunState&, common::UserInterface&) {
      if (c.stage == "AdatBetolt") c.raise();
      return true;
    };
    w.start();

    // No exit code, no deletion, no pointer change, no close.
    EXPECT_EQ(w.log->back(), c.box);
    EXPECT_EQ(w.count("OldalLetolt") + w.count("Feldolgoz") + w.count("AdatBetolt"), c.stagesRun);
    EXPECT_EQ(w.count("normal pointer"), 0);
    EXPECT_EQ(w.view.labelText(ViewLabel::Label4), c.activity);
    EXPECT_EQ(w.frame.exitCode(), 0);
    // The deletion at the run's end is skipped, so a page file the download left is still there; a
    // download that raised left none.
    EXPECT_EQ(Window::pageFileExists(), c.stage != "OldalLetolt");
    EXPECT_TRUE(w.view.busy());
    EXPECT_FALSE(w.view.closed());
    EXPECT_EQ(w.view.pendingTasks(), 0u);

    // The buttons still work, the same error is reported again, and the
    // person may now leave.
    const std::size_t before = w.log->size();
    w.frame.Button2Click();
    w.frame.Button1Click();
    w.frame.Button3Click();
    Log again = {"Feldolgoz", "OldalLetolt", "AdatBetolt"};
    // The error box follows the stage that raises, e.g. for Feldolgoz: Feldolgoz, box,
    // OldalLetolt, AdatBetolt.
    again.insert(std::find(again.begin(), again.end(), c.stage) + 1, c.box);
    EXPECT_EQ(w.logFrom(before), again);
    // Once an unhandled error has been shown, Esc and Alt+F4 may close the window.
    EXPECT_TRUE(w.frame.userMayClose());
    EXPECT_TRUE(w.frame.closeAccepted());
    EXPECT_EQ(w.frame.exitCode(), 0);
  }
}

// When the box that reports an unhandled error fails itself, the failure
// goes on to the shell, and the handler has ended all the same: a close the
// stage asked for before its error still closes the window.
TEST(MainFrm, CloseAskedForStillHappensWhenTheErrorBoxFails) {
  Window w(kFourArguments);
  w.stages->reconcile = [](RunState&, common::UserInterface& ui) -> bool {
    ui.requestClose();
    throw common::Error("connection lost");
  };
  // The next message box throws, so the failure escapes runHandler into the event loop.
  w.view.failNextBox();
  w.frame.FormCreate();
  w.view.activate();
  // The posted run rethrows the box's failure, but runHandler has already scheduled the close
  // asked for before the error.
  EXPECT_THROW(w.view.returnToEventLoop(), std::runtime_error);
  // The next turn of the loop runs the posted close.
  w.view.returnToEventLoop();
  EXPECT_EQ(w.logFrom(w.log->size() - 2), (Log{"box: connection lost.", "closeWindow"}));
  EXPECT_TRUE(w.view.closed());
}

TEST(MainFrm, OnlyTheFirstActivationRunsTheSequence) {
  Window w(kFourArguments);
  std::vector<DialogResult> answers;
  w.stages->reconcile = [&](RunState&, common::UserInterface& ui) {
    // Each answered dialog hands the focus back to the window.
    for (int i = 0; i < 3; ++i) answers.push_back(ui.confirm("Felülírjam?"));
    return true;
  };
  w.view.answerNext(DialogResult::Yes);
  w.view.answerNext(DialogResult::No);
  w.view.answerNext(DialogResult::Cancel);
  w.frame.FormCreate();
  w.view.activate();
  // A second activation before the loop runs posts nothing more, because m_activated is already
  // set.
  w.view.activate();
  w.view.returnToEventLoop();
  w.view.activate();
  w.view.returnToEventLoop();

  EXPECT_EQ(answers,
            (std::vector<DialogResult>{DialogResult::Yes, DialogResult::No, DialogResult::Cancel}));
  EXPECT_EQ(w.count("OldalLetolt"), 1);
  EXPECT_EQ(w.count("busy pointer"), 1);
  EXPECT_EQ(w.count("closeWindow"), 1);
  EXPECT_EQ(w.count("unexpected dialog"), 0);
  EXPECT_EQ(w.frame.exitCode(), 1);
}

TEST(MainFrm, CloseRequestsActOnceAndOnlyFromTheEventLoop) {
  Window w(kFourArguments);
  // Each stage asks; the run itself asks at its end.
  w.stages->download = [](RunState&, common::UserInterface& ui) {
    ui.requestClose();
    ui.requestClose();
    return true;
  };
  // Asks through the frame itself rather than the interface, with the same effect.
  w.stages->parse = [&w](RunState&, common::UserInterface&) { w.frame.requestClose(); };
  w.stages->reconcile = [](RunState&, common::UserInterface& ui) {
    ui.requestClose();
    return true;
  };
  w.frame.FormCreate();
  w.view.activate();
  // windowActivated only posts the run; nothing has started yet.
  EXPECT_EQ(w.view.pendingTasks(), 1u) << "the run waits for the event loop";
  EXPECT_EQ(w.count("busy pointer"), 0);
  w.view.returnToEventLoop();

  // The run went on to its end after the requests, then the window closed.
  ASSERT_GE(w.log->size(), 2u);
  EXPECT_EQ(w.log->back(), "closeWindow");
  // The close comes after the run's final pointer change, even though every stage asked for it
  // earlier.
  EXPECT_EQ(w.log->at(w.log->size() - 2), "normal pointer");
  EXPECT_EQ(w.count("closeWindow"), 1);
  EXPECT_EQ(w.count("AdatBetolt"), 1);
  EXPECT_EQ(w.frame.exitCode(), 1);

  // A request after the close does nothing more.
  w.frame.requestClose();
  // A close is already scheduled, so this later request posts nothing.
  w.view.returnToEventLoop();
  EXPECT_EQ(w.count("closeWindow"), 1);
}

TEST(MainFrm, ClicksAndCloseAttemptsDuringTheAutomaticRunAreIgnored) {
  Window w(kFourArguments);
  bool closable = true;
  // Made while the download blocks the window, they reach it at the next
  // pump point.
  w.stages->download = [&](RunState&, common::UserInterface&) {
    // Each queued click runs at the view's next pumpEvents while m_running is set, so it returns
    // without running a stage.
    w.view.queueInput([&w] { w.frame.Button1Click(); });
    w.view.queueInput([&w] { w.frame.Button2Click(); });
    w.view.queueInput([&w] { w.frame.Button3Click(); });
    // Sampled at a pump point inside the run, when no close is allowed.
    w.view.queueInput([&] { closable = w.frame.userMayClose() || w.frame.closeAccepted(); });
    return true;
  };
  w.start();
  EXPECT_FALSE(closable);
  EXPECT_EQ(w.count("OldalLetolt"), 1);
  EXPECT_EQ(w.count("Feldolgoz"), 1);
  EXPECT_EQ(w.count("AdatBetolt"), 1);
  EXPECT_EQ(w.frame.exitCode(), 1);
  EXPECT_TRUE(w.view.closed());
}

TEST(MainFrm, DeveloperModeWaitsForTheButtons) {
  Window w(kFourArguments);
  std::ofstream("debugfq.txt");
  Window::writePageFile();
  w.frame.FormCreate();
  // In developer mode FormCreate shows the window itself and logs no error.
  EXPECT_EQ(*w.log, Log{"showWindow"}) << "visible at once, before the event loop";
  EXPECT_TRUE(w.frame.userMayClose());
  w.view.activate();
  w.view.returnToEventLoop();

  // In developer mode FormActivate stops after Label2: no download, no Label4 text, and the
  // pointer stays busy.
  EXPECT_EQ(*w.log, (Log{"showWindow", "busy pointer", label2Link()}));
  EXPECT_EQ(w.view.labelText(ViewLabel::Label4), "");
  EXPECT_TRUE(w.view.busy());
  // FormActivate deleted the leftover page file even in developer mode.
  EXPECT_FALSE(Window::pageFileExists());
  EXPECT_FALSE(w.view.closed());
  const RunState& state = w.frame.state();
  EXPECT_TRUE(state.debug);
  EXPECT_EQ(state.adatbazis, R"(g:\VARKONA.WIN\2018\user\user.fdb)");
  EXPECT_EQ(state.username, "SYSDBA");
  EXPECT_EQ(state.password, "k");
  EXPECT_EQ(state.server, "");
  EXPECT_EQ(state.TempFile, Window::pageFile());

  // Each button runs its stage and nothing else.
  std::size_t before = w.log->size();
  w.frame.Button1Click();
  w.frame.Button2Click();
  EXPECT_EQ(w.logFrom(before), (Log{"OldalLetolt", "Feldolgoz"}));
  // The clicked download left a page file, and nothing deletes it in developer mode.
  EXPECT_TRUE(Window::pageFileExists());
  // Clicks set no exit code; only the automatic run does.
  EXPECT_EQ(w.frame.exitCode(), 0);

  // A failed connection shows its error and asks for the close, which comes
  // once the click has been handled.
  w.stages->reconcile = [](RunState&, common::UserInterface& ui) {
    ui.showError("Nem sikerült kapcsolódni az adatbázishoz!");
    ui.requestClose();
    ui.requestClose();
    return false;
  };
  w.view.answerNext(DialogResult::Ok);
  before = w.log->size();
  w.frame.Button3Click();
  // Still open right after the click: the request waits until the handler has returned and the
  // loop runs.
  EXPECT_FALSE(w.view.closed());
  w.view.returnToEventLoop();
  EXPECT_EQ(w.logFrom(before),
            (Log{"AdatBetolt", "Error: Nem sikerült kapcsolódni az adatbázishoz!", "closeWindow"}));
  EXPECT_EQ(w.frame.exitCode(), 0);
  EXPECT_TRUE(Window::pageFileExists());
}

TEST(MainFrm, DeveloperModeIgnoresTheCommandLine) {
  // With or without arguments, the marker decides, and the command line is never checked or read.
  for (const char* line : {"netupdate.exe", "netupdate.exe a", kFourArguments}) {
    SCOPED_TRACE(line);
    Window w(line);
    // The marker's contents do not matter, only that it exists as a file.
    std::ofstream("debugfq.txt") << "never read";
    w.start();
    EXPECT_EQ(*w.log, (Log{"showWindow", "busy pointer", label2Link()}));
    EXPECT_EQ(w.frame.state().adatbazis, R"(g:\VARKONA.WIN\2018\user\user.fdb)");
    EXPECT_EQ(w.frame.state().username, "SYSDBA");
  }
}

TEST(MainFrm, StartUpFailureShowsItsMessageAndClosesAtOnce) {
  struct Case {
    const char* commandLine;
    bool markerDirectory;
    std::string message;
  };
  const std::string notFromZepa = "A program csak az ZEPA programból indítható!";
  const std::string wrong = "A program nem megfelő paraméterekkel lett indítva!";
  // No arguments, or only empty quoted ones, give one message; too few once empty ones are dropped
  // give the other; a folder named like the developer marker does not count as the marker.
  const Case cases[] = {
      {"netupdate.exe", false, notFromZepa},
      {R"(netupdate.exe "" "" "")", false, notFromZepa},
      {"netupdate.exe user.fdb", false, wrong},
      {"netupdate.exe user.fdb SYSDBA", false, wrong},
      {R"(netupdate.exe user.fdb "" SYSDBA)", false, wrong},
      {"netupdate.exe", true, notFromZepa},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Window w(c.commandLine);
    if (c.markerDirectory) fs::create_directory("debugfq.txt");
    Window::writePageFile();
    w.view.answerNext(DialogResult::Ok);
    w.frame.FormCreate();
    EXPECT_EQ(*w.log, Log{"Error: " + c.message}) << "before the window is shown";
    EXPECT_TRUE(w.frame.state().indithiba);
    EXPECT_EQ(w.frame.state().link, pageLink());
    // Until the close request, not even a start-up failure lets the window be closed.
    EXPECT_FALSE(w.frame.closeAccepted());

    w.view.activate();
    w.view.returnToEventLoop();
    // Nothing downloaded, deleted, shown or written.
    EXPECT_EQ(*w.log, (Log{"Error: " + c.message, "closeWindow"}));
    EXPECT_EQ(w.frame.exitCode(), 0);
    EXPECT_TRUE(Window::pageFileExists());
    EXPECT_FALSE(w.view.busy());
    EXPECT_EQ(w.view.labelText(ViewLabel::Label2), "");
  }
}

}  // namespace
}  // namespace netupdate::app
