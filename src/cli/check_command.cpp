/*
 * Implements the check command: it reads the arguments and runs a fixed series of checks. These
 * cover the program, the client library, the working directory, the run log in a year build, the
 * page address, an optional NAV year page, and the database attach and tables. Each check becomes
 * a CheckLine with an outcome, a finding and a remedy, printed as it arrives or gathered into one
 * JSON array. The client library's facts are read once and reused by the database checks. The exit
 * code is 1 when any line failed and 0 otherwise.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/edition.h"
#include "app/platform.h"
#include "app/run_log.h"
#include "app/shell_rules.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/json_text.h"
#include "cli/nav_check.h"
#include "cli/nav_source.h"
#include "db/client_facts.h"
#include "db/database_probe.h"
#include "download/download_check.h"
#include "nav/nav_site.h"

namespace netupdate::cli {

namespace {

// Warnings and skipped checks leave the exit code at kAllPassed.
constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;

// The engine's codes the remedies depend on.
constexpr std::intptr_t kConnectRejected = 335544421;  // isc_connect_reject
constexpr std::intptr_t kLoginRefused = 335544472;     // isc_login
constexpr std::intptr_t kFileError = 335544344;        // isc_io_error
constexpr std::intptr_t kNetworkError = 335544721;     // isc_network_error

// The first client whose login a server only takes with Legacy_Auth left out
// is Firebird 3's; older ones only know the legacy login.
constexpr int kFirstSrpClient = 3;

// A warning is not a failure: the window runs as it is, short of something
// the administrator may want.
enum class Outcome { Ok, Fail, Skipped, Warning };

// One row of the report, used for both text and JSON output.
struct CheckLine {
  CheckLine(const char* checkKey, std::string checkLabel)
      : key(checkKey), label(std::move(checkLabel)) {}

  // Stored as a pointer, so it must outlive the line; every caller passes a literal.
  const char* key;    // for scripts: stable, English
  std::string label;  // for people
  Outcome outcome = Outcome::Ok;
  std::string found;
  std::string remedy;  // only for a failure or a warning
};

// What the command line asked for. database stays empty when no positionals were given.
struct CheckArgs {
  std::optional<db::ConnectionValues> database;
  std::optional<int> navYear;
  bool json = false;
  bool network = true;
};

constexpr const char* kUsage =
    "usage: netupdate-cli check [DATABASE USER PASSWORD [SERVER]] [--json] [--no-network]\n"
    "                           [--nav YEAR]\n";

// Returns the arguments, or the exit status when the command must not go on.
std::variant<CheckArgs, int> parseCheckArgs(const std::vector<std::string>& args) {
  CommandLine commandLine("check", kUsage);
  CheckArgs parsed;
  std::vector<std::string> positional;
  bool noNetwork = false;
  std::optional<std::string> navYear;
  commandLine.positionals(positional);
  commandLine.flag("--json", parsed.json);
  commandLine.flag("--no-network", noNetwork);
  commandLine.option("--nav", navYear);
  // A status from the parser ends the command with that status, before any check runs.
  if (const std::optional<int> status = commandLine.parse(args)) return *status;
  parsed.network = !noNetwork;
  if (navYear) {
    // A value that parseYear rejects is a usage error, and the message quotes it back.
    parsed.navYear = parseYear(*navYear);
    if (!parsed.navYear) {
      return commandLine.usageError("--nav takes a year such as 2026, not \"" + *navYear + "\"");
    }
  }
  // Exactly three or four positionals name a database. One, two, or five and more are a usage
  // error; none skips the database checks.
  if (positional.size() == 3 || positional.size() == 4) {
    db::ConnectionValues values;
    values.username = positional[1];
    values.password = positional[2];
    if (positional.size() == 4) values.server = positional[3];
    // As the window joins its command line.
    values.adatbazis = app::joinServer(values.server, positional[0]);
    parsed.database = values;
  } else if (!positional.empty()) {
    return commandLine.usageError("expected DATABASE USER PASSWORD [SERVER]");
  }
  return parsed;
}

// Messages of the engine and the socket layer break lines with CR LF; a
// check's finding stays on its one line.
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    // Any run of CR, LF, tab and space becomes one space. Leading blanks are dropped because the
    // line is still empty, and trailing ones are trimmed below. For example, "a", CR LF, two
    // spaces, "b" and a tab give "a b".
    const bool blank = c == '\r' || c == '\n' || c == '\t' || c == ' ';
    if (blank) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The layer names its own object before the engine's text ("MainFrm.Varkona:");
// an administrator has no use for that name.
std::string engineText(const std::string& message) {
  // Keeps what follows the first colon followed by CR LF; without one, the whole message is used.
  // For example, "X:" CR LF "unavailable database" gives "unavailable database".
  const std::size_t end = message.find(":\r\n");
  return oneLine(end == std::string::npos ? message : message.substr(end + 3));
}

std::string bitsText(int bits) {
  return std::to_string(bits) + " bites";
}

// Always Ok. It only reports the program's path, version, pointer width and, in a year build, the
// edition's year.
CheckLine programCheck(const app::Edition& edition) {
  CheckLine line{"program", "Program"};
  const std::string path = programPath();
  line.found = (path.empty() ? std::string("(útvonala nem állapítható meg)") : path) +
               ", változat " NETUPDATE_VERSION ", " + bitsText(db::programBits());
  if (edition.navYear) line.found += ", " + std::to_string(*edition.navYear) + ". évi kiadás";
  return line;
}

bool isWindowsLibrary(const db::ClientLibraryFacts& facts) {
  // The comparison is case-sensitive, and a name that is only ".dll" (four characters) does not
  // count.
  return facts.name.size() > 4 && facts.name.compare(facts.name.size() - 4, 4, ".dll") == 0;
}

std::string whereSearched(const db::ClientLibraryFacts& facts) {
  // An empty list means the search was left to the dynamic loader.
  if (facts.searched.empty())
    return "a dinamikus betöltő keresési helyein (LD_LIBRARY_PATH, ld.so.cache)";
  std::string places;
  for (const std::string& folder : facts.searched) {
    if (!places.empty()) places += "; ";
    places += folder;
  }
  return "keresve: " + places;
}

std::string installClientRemedy(const db::ClientLibraryFacts& facts) {
  if (isWindowsLibrary(facts)) {
    return "másolja a netupdate mellé a gazdaalkalmazás " + std::to_string(db::programBits()) +
           " bites fbclient.dll-jét (Firebird 1.5 vagy újabb), vagy telepítse a Firebird klienst.";
  }
  return "telepítse a Firebird kliens könyvtárat (Debian: apt-get install libfbclient2).";
}

CheckLine clientLibraryCheck(const db::ClientLibraryFacts& facts) {
  CheckLine line{"client_library", "Kliens könyvtár"};
  const int own = db::programBits();
  // A width mismatch is checked first, since such a library can't load anyway and its remedy is
  // specific. bits 0 means the width is unknown, which skips this test.
  if (!facts.path.empty() && facts.bits != 0 && facts.bits != own) {
    line.outcome = Outcome::Fail;
    line.found = facts.path + ": " + bitsText(facts.bits) +
                 (facts.fileVersion.empty() ? "" : ", fájlváltozat " + facts.fileVersion) +
                 "; ez a " + bitsText(own) + " program nem tudja betölteni";
    // A 32-bit library points to the 32-bit build; any other width points to the 64-bit one.
    line.remedy = facts.bits == 32 ? "használja az x86-os (32 bites) netupdate-et, vagy tegyen 64 "
                                     "bites fbclient.dll-t a program mellé."
                                   : "használja az x64-es (64 bites) netupdate-et, vagy tegyen 32 "
                                     "bites fbclient.dll-t a program mellé.";
    return line;
  }
  if (!facts.loaded) {
    line.outcome = Outcome::Fail;
    // No path means the library was not found at all, as opposed to found but failing to load.
    if (facts.path.empty()) {
      line.found = "nem található " + facts.name + " (" + whereSearched(facts) + ")";
      if (!facts.loadError.empty()) line.found += "; a betöltő: " + oneLine(facts.loadError);
    } else {
      line.found = facts.path + ": nem tölthető be: " + oneLine(facts.loadError);
    }
    line.remedy = installClientRemedy(facts);
    return line;
  }
  std::string found = facts.path;
  if (!facts.fileVersion.empty()) found += ", fájlváltozat " + facts.fileVersion;
  if (!facts.clientVersion.empty()) found += ", kliens: " + facts.clientVersion;
  if (facts.bits != 0) found += ", " + bitsText(facts.bits);
  // A library that loaded but lacks entry points is still a failure.
  if (!facts.missing.empty()) {
    line.outcome = Outcome::Fail;
    std::string missing = facts.missing;
    // Either of the two message calls would do; name both.
    if (const std::size_t at = missing.find("fb_interpret"); at != std::string::npos) {
      // 12 is the length of fb_interpret, so the note lands right after the name: "fb_interpret,
      // x" becomes "fb_interpret (és isc_interprete), x".
      missing.insert(at + 12, " (és isc_interprete)");
    }
    line.found = found + "; hiányzó belépési pontok: " + missing;
    line.remedy = "ez nem használható Firebird kliens (túl régi, vagy nem a Firebird-é); " +
                  installClientRemedy(facts);
    return line;
  }
  if (facts.legacyInterpret) found += ", régi kliens (üzenetei isc_interprete-tel)";
  line.found = found;
  return line;
}

CheckLine workingDirectoryCheck() {
  CheckLine line{"working_directory", "Munkakönyvtár"};
  const std::string directory = app::currentDirectory();
  // Probes the very name the window uses for today's page, in the current directory where the
  // download writes it.
  const download::PageFileProbe probe =
      download::probePageFile(app::pageFileName(directory, app::today()));
  if (probe.ok) {
    line.found = directory + ": lapfájl létrehozva és törölve (" + probe.path + ")";
  } else {
    line.outcome = Outcome::Fail;
    line.found = directory + ": " + oneLine(probe.error);
    line.remedy =
        "a gazdaalkalmazás olyan munkakönyvtárral indítsa a netupdate-et, ahová a felhasználó "
        "írhat: ide kerül a letöltött lap (ÉÉÉÉ_HH_NN.html).";
  }
  return line;
}

// Codes 0 to 2 get a gloss in the report; any other code is shown without one.
std::string exitMeaning(int code) {
  switch (code) {
    case 0:
      return " (nem történt egyeztetés)";
    case 1:
      return " (egyeztetve)";
    case 2:
      return " (nem sikerült kapcsolódni az adatbázishoz)";
    default:
      return "";
  }
}

std::string lastRunText(const std::optional<app::LastRun>& last) {
  if (!last) return "még nincs benne futás";
  std::string text = "utolsó futás: " + last->started + ", ";
  // A start without an end: the run was killed or is still going.
  if (!last->exitCode) return text + "vége nincs a naplóban (megszakadt, vagy még fut)";
  return text + "kilépési kód " + std::to_string(*last->exitCode) + exitMeaning(*last->exitCode) +
         ", " + last->seconds + " mp";
}

// A year build's window keeps a log of its runs; one it can't write is
// left out, which the run never notices.
CheckLine runLogCheck(int year) {
  CheckLine line{"run_log", "Futásnapló"};
  const app::RunLogState state = app::runLogState(year);
  // The outcome depends only on whyNot. An unwritable log is a warning, never a failure.
  line.found = state.path.empty() ? std::string("nincs helye") : state.path;
  line.found += state.whyNot.empty() ? ": írható" : ": nem írható (" + oneLine(state.whyNot) + ")";
  line.found += "; " + lastRunText(state.last);
  if (!state.whyNot.empty()) {
    line.outcome = Outcome::Warning;
    line.remedy =
        "a netupdate napló nélkül is ugyanúgy fut; hogy legyen napló, a felhasználó tudjon írni "
        "a felhasználói mappájában (Windows: %LOCALAPPDATA%, Linux: $XDG_STATE_HOME vagy "
        "~/.local/state).";
  }
  return line;
}

CheckLine navPageLine(CheckLine line, int year) {
  // Takes the prepared line by value and fills in its outcome, finding and remedy from the NAV
  // page check.
  NavPageFinding finding = checkNavPage(year);
  line.outcome = finding.ok ? Outcome::Ok : Outcome::Fail;
  line.found = std::move(finding.found);
  line.remedy = std::move(finding.remedy);
  return line;
}

// What the window fetches: the 2018 address, or in a year build the year's
// page on NAV's site, found as the window finds it.
CheckLine pageAddressCheck(const app::Edition& edition, bool network) {
  CheckLine line{"page_address", "Oldal címe"};
  const std::string link = edition.link();
  // Without network the check is marked skipped before anything is fetched.
  if (!network) {
    line.outcome = Outcome::Skipped;
    line.found = link + ": kihagyva (--no-network)";
    return line;
  }
  // A year build checks the year's page the way the window finds it, rather than the fixed link.
  if (edition.navYear) return navPageLine(std::move(line), *edition.navYear);
  const download::PageAddressProbe probe = download::probePageAddress(link);
  if (probe.ok) {
    line.found = link + ": " + probe.statusLine + ", " + std::to_string(probe.size) + " bájt";
    return line;
  }
  line.outcome = Outcome::Fail;
  line.found = link + ": " + oneLine(probe.error);
  // An empty status line means no HTTP answer arrived, so the remedy points at the connection. A
  // status line means the server answered with an error.
  line.remedy = probe.statusLine.empty()
                    ? "ellenőrizze, hogy ez a gép közvetlenül (proxy nélkül) eléri-e a címet a "
                      "80-as porton: hálózat, névfeloldás, tűzfal."
                    : "a kiszolgáló hibával válaszolt: az oldal elköltözhetett vagy átmenetileg "
                      "nem érhető el; próbálja később, vagy nyissa meg a címet böngészőben.";
  return line;
}

CheckLine navPageCheck(int year, bool network) {
  // Runs only for --nav and does not depend on the edition, so any year's page can be checked.
  CheckLine line{"nav_page", "NAV oldal (" + std::to_string(year) + ")"};
  if (!network) {
    line.outcome = Outcome::Skipped;
    line.found = nav::navOrigin() + ": kihagyva (--no-network)";
    return line;
  }
  return navPageLine(std::move(line), year);
}

bool legacyClient(const db::ClientLibraryFacts& facts) {
  // For example, clientMajor 2 is legacy and 3 is not; a library that did not load is never
  // legacy.
  return facts.loaded && facts.clientMajor < kFirstSrpClient;
}

std::string attachRemedy(const db::DatabaseProbe& probe, const db::ClientLibraryFacts& facts) {
  const bool clientUnusable = !facts.loaded || !facts.missing.empty();
  // With no engine code and an unusable client, the remedy points to the client library line.
  if (probe.gdscode == 0 && clientUnusable) return "lásd a kliens könyvtár sorát.";
  switch (probe.gdscode) {
    case kLoginRefused:
      return "ellenőrizze a felhasználónevet és a jelszót: a gazdaalkalmazás ugyanezekkel "
             "indítja a netupdate-et.";
    case kFileError:
      return "az adatbázisfájl nem nyitható meg: ellenőrizze az útvonalat úgy, ahogy a szerver "
             "gépén látszik (szerverrel a szerver gépének útvonala kell).";
    case kNetworkError:
      return "a szerver nem érhető el: ellenőrizze a szerver nevét, hogy fut-e rajta a Firebird, "
             "és hogy a 3050-es port nyitva van-e.";
    case kConnectRejected:
      return "a szerver visszautasította a kapcsolatot: lásd a szerverbeállítás sorát.";
    default:
      return "ellenőrizze az adatbázis útvonalát, a felhasználót és a jelszót.";
  }
}

// A legacy client's login reaches a Firebird 3 or later server only when the
// server still accepts the legacy login and unencrypted connections. The
// engine's codes tell this case, not a guess from the text.
std::optional<CheckLine> serverSettingsCheck(const db::DatabaseProbe& probe,
                                             const db::ClientLibraryFacts& facts) {
  // Only a failed attach through a legacy client gets this line.
  if (probe.attached || !legacyClient(facts)) return std::nullopt;
  CheckLine line{"server_settings", "Szerverbeállítás"};
  line.outcome = Outcome::Fail;
  if (probe.gdscode == kConnectRejected) {
    line.found =
        "a szerver csak az újabb (Firebird 3) bejelentkezést fogadja el, ez a kliens a "
        "régit ismeri";
  } else if (probe.gdscode == kLoginRefused) {
    line.found = "ha a jelszó helyes: a szerver nem fogadja el e régi kliens bejelentkezését";
  } else {
    // Any other code adds no server-settings line.
    return std::nullopt;
  }
  line.remedy =
      "a szerver firebird.conf fájljában: AuthServer = Srp, Legacy_Auth; WireCrypt = Enabled; "
      "UserManager = Legacy_UserManager (a felhasználó jelszavát ezután a régi módon is meg kell "
      "adni), majd indítsa újra a Firebird szervert; vagy használjon Firebird 3 vagy újabb "
      "klienst.";
  return line;
}

std::vector<CheckLine> databaseChecks(const std::optional<db::ConnectionValues>& values,
                                      const db::ClientLibraryFacts& facts) {
  CheckLine attach{"database", "Adatbázis"};
  CheckLine tables{"database_tables", "Táblák"};
  // Without connection values both lines are skipped, so the report always has an attach line and
  // a tables line.
  if (!values) {
    attach.outcome = Outcome::Skipped;
    attach.found = "kihagyva (nincs megadva: DATABASE USER PASSWORD [SERVER])";
    tables.outcome = Outcome::Skipped;
    tables.found = "kihagyva (nincs adatbázis)";
    return {attach, tables};
  }
  const db::DatabaseProbe probe = db::probeDatabase(*values);
  std::vector<CheckLine> lines;
  if (probe.attached) {
    attach.found = values->adatbazis + ": " +
                   (probe.serverVersion.empty() ? std::string("szerver") : probe.serverVersion) +
                   ", SQL dialektus " + std::to_string(probe.dialect) +
                   ", WIN1250 karakterkészlettel csatlakozva";
  } else {
    attach.outcome = Outcome::Fail;
    attach.found = values->adatbazis + ": " + engineText(probe.error);
    attach.remedy = attachRemedy(probe, facts);
  }
  lines.push_back(attach);
  // Placed between the attach and tables lines, so the list holds two or three lines.
  if (std::optional<CheckLine> settings = serverSettingsCheck(probe, facts)) {
    lines.push_back(*settings);
  }

  if (!probe.attached) {
    tables.outcome = Outcome::Skipped;
    tables.found = "kihagyva (nincs kapcsolat)";
  } else {
    std::string failures;
    // Each failed statement adds its use and the engine's text, joined by semicolons.
    for (const db::StatementProbe& statement : probe.statements) {
      if (statement.ok) continue;
      if (!failures.empty()) failures += "; ";
      failures += statement.use + ": " + engineText(statement.error);
    }
    // Passes when no statement failed, which includes an empty statement list.
    if (failures.empty()) {
      tables.found = "UZA, UZA_APEH, UZAAR: az egyeztetés " +
                     std::to_string(probe.statements.size()) +
                     " utasítása mind előkészíthető (egyik sem futott, semmi sem íródott)";
    } else {
      tables.outcome = Outcome::Fail;
      tables.found = failures;
      tables.remedy =
          "a megadott adatbázisból hiányzik a gazdaalkalmazás egy táblája vagy oszlopa: "
          "ellenőrizze, hogy a gazdaalkalmazás adatbázisát adta-e meg.";
    }
  }
  lines.push_back(tables);
  return lines;
}

// Padded to four characters so the labels line up. Skipped falls out of the switch to the return
// after it.
const char* outcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok:
      return "ok  ";
    case Outcome::Fail:
      return "FAIL";
    case Outcome::Warning:
      return "warn";
    case Outcome::Skipped:
      break;
  }
  return "skip";
}

const char* outcomeKey(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok:
      return "ok";
    case Outcome::Fail:
      return "fail";
    case Outcome::Warning:
      return "warning";
    case Outcome::Skipped:
      break;
  }
  return "skipped";
}

std::string humanLine(const CheckLine& line) {
  std::string text = std::string(outcomeWord(line.outcome)) + " " + line.label + ": " + line.found;
  // A remedy is shown only when the outcome is not Ok.
  if (line.outcome != Outcome::Ok && !line.remedy.empty()) text += " – teendő: " + line.remedy;
  return text + "\n";
}

std::string jsonLine(const CheckLine& line) {
  const char* status = outcomeKey(line.outcome);
  // ok is false only for Fail, so scripts see warnings and skips as ok. remedy is always present,
  // empty when there is none.
  return jsonText(Json{{"check", line.key},
                       {"status", status},
                       {"ok", line.outcome != Outcome::Fail},
                       {"found", line.found},
                       {"remedy", line.remedy}});
}

}  // namespace

// Every check runs, whatever the earlier ones found: the administrator gets
// the whole picture at once. Nothing on the machine is changed.
int checkCommand(const std::vector<std::string>& args, const app::Edition& edition) {
  const std::variant<CheckArgs, int> read = parseCheckArgs(args);
  if (const int* status = std::get_if<int>(&read)) return *status;
  // Points into read, which lives until the command returns.
  const CheckArgs* parsed = &std::get<CheckArgs>(read);

  std::vector<CheckLine> lines;
  // Every line is kept for the JSON array and the exit code. In text mode it is also printed and
  // flushed at once.
  const auto report = [&](CheckLine line) {
    // Each line as soon as it is known: a slow network check should not hide the others.
    if (!parsed->json) writeText(stdout, humanLine(line));
    std::fflush(stdout);
    lines.push_back(std::move(line));
  };
  report(programCheck(edition));
  // Read once, so the client line and the database checks judge the same library.
  const db::ClientLibraryFacts facts = db::clientLibraryFacts();
  report(clientLibraryCheck(facts));
  report(workingDirectoryCheck());
  // The run log line appears only in a year build.
  if (edition.navYear) report(runLogCheck(*edition.navYear));
  report(pageAddressCheck(edition, parsed->network));
  if (parsed->navYear) report(navPageCheck(*parsed->navYear, parsed->network));
  for (CheckLine& line : databaseChecks(parsed->database, facts)) report(std::move(line));

  bool allPassed = true;
  std::string json = "[\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only Fail clears allPassed.
    if (lines[i].outcome == Outcome::Fail) allPassed = false;
    // A comma follows each element except the last, so the array stays valid JSON.
    json += jsonLine(lines[i]) + (i + 1 < lines.size() ? ",\n" : "\n");
  }
  json += "]\n";
  // In JSON mode nothing has been printed yet; the whole array goes out at the end.
  if (parsed->json) writeText(stdout, json);
  return allPassed ? kAllPassed : kSomeFailed;
}

}  // namespace netupdate::cli
