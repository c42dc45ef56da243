/*
 * Runs AdatBetolt against a freshly set-up host database on the embedded and the server route.
 * Each test builds the host's fuel types and stored prices through the test-support helpers and
 * runs the reconciliation into an Outcome. It then checks the UZAAR rows left behind, the
 * questions and errors shown and the decisions reported. A one-fuel March table covers each branch
 * of the decision, and further tests cover a full year, a fuel type listed twice, the role, a
 * second run and failed attachments.
 */
#include "db/adat_betolt.h"

#include <gtest/gtest.h>

#include <optional>

#include "db/db_error.h"
#include "db/testing/reconcile_test_support.h"

namespace netupdate::db {
namespace {

using common::DialogResult;
using testsupport::concat;
using testsupport::fuelType;
using testsupport::HostDatabase;
using testsupport::RecordingUi;
using testsupport::Route;
using testsupport::storedPrice;

// One run of the reconciliation with everything it reports.
struct Outcome {
  bool result = false;
  common::TUzaArray Uzemanyagok;
  std::vector<DecisionEvent> events;
  // How many times onUnchanged was called, once per stored price already equal to NAV's.
  int unchanged = 0;
  // Records errors, questions and close requests, and is built with the answers confirm gives.
  RecordingUi ui;
};

// ev keeps its default, common::ev, so every month date falls in 2018 as the expected rows do;
// dryRun stays false, so rows are really written.
void reconcile(Outcome& run, DbComponents& db, const ConnectionValues& values,
               const common::THaviArak& haviarak, bool dryRun = false) {
  ReconcileOptions options;
  options.dryRun = dryRun;
  options.observer = [&run](const DecisionEvent& event) { run.events.push_back(event); };
  options.onUnchanged = [&run](const common::TUza&, const common::Date&, float) {
    ++run.unchanged;
  };
  run.result = AdatBetolt(db, values, haviarak, run.Uzemanyagok, run.ui, options);
}

// Every other month and category stays 0, which AdatBetolt skips as nav <= 0, so only a Gázolaj
// fuel's March row can change.
common::THaviArak gazolajInMarch(float price) {
  common::THaviArak haviarak;
  haviarak[3].gazolaj = price;
  return haviarak;
}

class ReconcileRoute : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override { NETUPDATE_REQUIRE_ROUTE(GetParam()); }
};

std::string routeName(const ::testing::TestParamInfo<Route>& info) {
  return testsupport::routeName(info.param);
}

// One row of the decision table: fuel 7, priced by Gázolaj, with at most one March row stored
// before the run.
struct DecisionCase {
  const char* name;
  const char* stored;  // nullptr: no row for March
  float nav;
  // What confirm is to answer; it is set even in cases that must not ask, where it must not
  // matter.
  DialogResult answer;
  bool asked;
  // The one decision expected to be reported; nullopt when no event may come.
  std::optional<Decision> decision;
  // UZAAR after the run as host.uzaarRows() gives it: UZAID|DATUM|UZAAR|JELLEG|UZANEV|MEGJ, where
  // AA and NAV ÁR mark a row AdatBetolt wrote.
  std::vector<std::string> rowsAfter;
  bool unchanged = false;  // heard of as a price already equal
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
  *os << c.name;
}

// storedPrice's rows are marked KK, régi, kézi, which AdatBetolt never writes, so finding one
// after a run means the price was kept.
const char* kOld402 = "7|2018-03-01|402.00000|KK|régi|kézi";
const char* kNav405 = "7|2018-03-01|405.00000|AA|Dízel|NAV ÁR";

// Prices are compared as floats: near 405 a float steps by about 0.00003, so 405.00001 reads back
// as exactly 405 and counts as equal, while 405.004 stays different and is asked about. A stored
// 0, negative or NULL price is replaced without asking even where the answer is No.
const DecisionCase kDecisions[] = {
    {"NoRowInserted", nullptr, 405, DialogResult::No, false, Decision::Insert, {kNav405}},
    {"NoRowNoNavPrice", nullptr, 0, DialogResult::Yes, false, std::nullopt, {}},
    {"DifferentYesOverwrites", "402", 405, DialogResult::Yes, true, Decision::Overwrite, {kNav405}},
    {"DifferentNoKeeps", "402", 405, DialogResult::No, true, Decision::Keep, {kOld402}},
    {"DifferentClosedKeeps", "402", 405, DialogResult::Cancel, true, Decision::Keep, {kOld402}},
    {"EqualLeftAlone",
     "405",
     405,
     DialogResult::Yes,
     false,
     std::nullopt,
     {"7|2018-03-01|405.00000|KK|régi|kézi"},
     true},
    {"SameFloatLeftAlone",
     "405.00001",
     405,
     DialogResult::Yes,
     false,
     std::nullopt,
     {"7|2018-03-01|405.00001|KK|régi|kézi"},
     true},
    {"TinyDifferenceAsked",
     "405.004",
     405,
     DialogResult::No,
     true,
     Decision::Keep,
     {"7|2018-03-01|405.00400|KK|régi|kézi"}},
    {"StoredButNoNavPrice", "402", 0, DialogResult::Yes, false, std::nullopt, {kOld402}},
    {"ZeroReplaced", "0", 405, DialogResult::No, false, Decision::Replace, {kNav405}},
    {"NegativeReplaced", "-3", 405, DialogResult::No, false, Decision::Replace, {kNav405}},
    {"NullReplaced", "NULL", 405, DialogResult::No, false, Decision::Replace, {kNav405}},
    {"ZeroAndNoNavPrice",
     "0",
     0,
     DialogResult::Yes,
     false,
     std::nullopt,
     {"7|2018-03-01|0.00000|KK|régi|kézi"}},
};

class DecisionTable : public ::testing::TestWithParam<std::tuple<Route, DecisionCase>> {};

TEST_P(DecisionTable, WritesAndAsksAsDecided) {
  const auto& [route, c] = GetParam();
  NETUPDATE_REQUIRE_ROUTE(route);
  std::vector<std::string> setup = fuelType(7, "Dízel", "Gázolaj");
  // Without a stored value the fuel type has no March row at all, as in the NoRow cases.
  if (c.stored != nullptr) setup.push_back(storedPrice(7, 3, c.stored));
  HostDatabase host(route, setup);

  Outcome run;
  run.ui = RecordingUi({c.answer});
  {
    // Scoped so db's lifetime ends before host.uzaarRows() reads the table.
    DbComponents db;
    reconcile(run, db, host.values(), gazolajInMarch(c.nav));
  }
  EXPECT_TRUE(run.result);
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_EQ(run.ui.questions.size(), c.asked ? 1u : 0u);
  if (c.decision) {
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].decision, *c.decision);
    EXPECT_EQ(run.events[0].uzaid, 7);
    EXPECT_EQ(run.events[0].datum, (common::Date{2018, 3, 1}));
    EXPECT_EQ(run.events[0].nav, c.nav);
    // Steps that ask nothing report Yes, decisionEvent's default, whatever the case's answer.
    EXPECT_EQ(run.events[0].answer, c.asked ? c.answer : DialogResult::Yes);
  } else {
    EXPECT_TRUE(run.events.empty());
  }
  EXPECT_EQ(run.unchanged, c.unchanged ? 1 : 0);
  EXPECT_EQ(host.uzaarRows(), c.rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, DecisionTable,
                         ::testing::Combine(::testing::Values(Route::Embedded, Route::Server),
                                            ::testing::ValuesIn(kDecisions)),
                         [](const auto& param) {
                           return testsupport::routeName(std::get<0>(param.param)) + "_" +
                                  std::get<1>(param.param).name;
                         });

// Four fuel types, one for each NAV category, and a price for every month: nothing is stored yet,
// so all 48 month-and-fuel pairs are Insert decisions and no question is asked.
TEST_P(ReconcileRoute, WritesEveryMonthOfTheYearForEveryCategory) {
  HostDatabase host(
      GetParam(),
      concat({fuelType(1, "95-ös benzin", "Benzin ESZ-95"), fuelType(2, "Keverék 1:40", "Keverék"),
              fuelType(3, "Dízel", "Gázolaj"), fuelType(4, "Autógáz", "LPG autógáz")}));
  common::THaviArak haviarak;
  for (int month = 1; month <= 12; ++month) {
    // Fields in THaviAr's declaration order, esz95, keverek, gazolaj, lpg: March gives 303, 403,
    // 353, 203.
    haviarak[month] = {static_cast<float>(300 + month), static_cast<float>(400 + month),
                       static_cast<float>(350 + month), static_cast<float>(200 + month)};
  }
  Outcome run;
  {
    DbComponents db;
    reconcile(run, db, host.values(), haviarak);
  }
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.ui.questions.empty());
  ASSERT_EQ(run.Uzemanyagok.size(), 4u);
  // The test expects fuel types back in UZA_ID order, with megnev from UZA_APEH and umegnev from
  // UZA.
  EXPECT_EQ(run.Uzemanyagok[1].uzaid, 2);
  EXPECT_EQ(run.Uzemanyagok[1].megnev, "Keverék");
  EXPECT_EQ(run.Uzemanyagok[1].umegnev, "Keverék 1:40");

  // Ordered by fuel then month; whole prices make the int text plus .00000 match, e.g.
  // 2|2018-03-01|403.00000|AA|Keverék 1:40|NAV ÁR.
  std::vector<std::string> expected;
  const char* names[] = {"95-ös benzin", "Keverék 1:40", "Dízel", "Autógáz"};
  for (int id = 1; id <= 4; ++id) {
    for (int month = 1; month <= 12; ++month) {
      const common::THaviAr& prices = haviarak[month];
      const float price = id == 1   ? prices.esz95
                          : id == 2 ? prices.keverek
                          : id == 3 ? prices.gazolaj
                                    : prices.lpg;
      expected.push_back(std::to_string(id) + "|2018-" + KetJegyu(month) + "-01|" +
                         std::to_string(static_cast<int>(price)) + ".00000|AA|" + names[id - 1] +
                         "|NAV ÁR");
    }
  }
  EXPECT_EQ(host.uzaarRows(), expected);
  // The host reads these bytes with its own WIN1250 attachment: "Á" must be 0xC1.
  EXPECT_EQ(host.query("SELECT COUNT(*) FROM UZAAR WHERE CAST(MEGJ AS VARCHAR(50) CHARACTER SET "
                       "OCTETS) = x'4E415620C152' AND JELLEG = 'AA'"),
            std::vector<std::string>{"48"});
}

TEST_P(ReconcileRoute, AsksMonthByMonthAndSeesItsOwnInsertsForARepeatedFuelType) {
  // Fuel 5 is priced by two categories; the second entry finds the price the
  // first one wrote a moment before and asks about it.
  HostDatabase host(GetParam(), concat({fuelType(5, "Vegyes", "Gázolaj"),
                                        {"INSERT INTO UZA_APEH (UZA_ID, UZA_MEGNEV) VALUES "
                                         "(5, 'Benzin ESZ-95')"},
                                        fuelType(6, "Dízel", "Gázolaj")}));
  common::THaviArak haviarak;
  // Benzin ESZ-95 and Gázolaj prices for January and February only; months 3 to 12 stay 0 and are
  // skipped.
  haviarak[1] = {410, 0, 400, 0};
  haviarak[2] = {420, 0, 401, 0};
  Outcome run;
  {
    DbComponents db;
    reconcile(run, db, host.values(), haviarak);
  }
  ASSERT_TRUE(run.result);
  ASSERT_EQ(run.Uzemanyagok.size(), 3u);
  EXPECT_EQ(run.Uzemanyagok[0].megnev, "Benzin ESZ-95");
  EXPECT_EQ(run.Uzemanyagok[1].megnev, "Gázolaj");
  EXPECT_EQ(run.Uzemanyagok[2].uzaid, 6);

  // Each event as month:uzaid:decision:stored, so the whole order is compared at once.
  std::vector<std::string> seen;
  for (const DecisionEvent& e : run.events) {
    seen.push_back(std::to_string(e.datum.month) + ":" + std::to_string(e.uzaid) + ":" +
                   std::to_string(static_cast<int>(e.decision)) + ":" +
                   std::to_string(static_cast<int>(e.stored)));
  }
  const std::string insert = std::to_string(static_cast<int>(Decision::Insert));
  const std::string keep = std::to_string(static_cast<int>(Decision::Keep));
  // January: fuel 5's Benzin entry finds no row and inserts 410; its Gázolaj entry then reads that
  // 410, differs from 400 and asks, and is kept as the answer is not Yes; fuel 6 inserts 400.
  // February repeats this with 420 and 401.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:5:" + insert + ":0", "1:5:" + keep + ":410",
                                            "1:6:" + insert + ":0", "2:5:" + insert + ":0",
                                            "2:5:" + keep + ":420", "2:6:" + insert + ":0"}));
  ASSERT_EQ(run.ui.questions.size(), 2u);
  // The question carries both prices through formatFloat's ###.00 pattern, stored price first.
  EXPECT_NE(
      run.ui.questions[0].find("rögzített ár: 410.00 eltér a NAV által megadott ártól: 400.00"),
      std::string::npos);
}

// Each pass uses a new DbComponents and empty prices, so nothing is written and only the
// attachment's settings are checked.
TEST_P(ReconcileRoute, RoleOnlyWithAServer) {
  HostDatabase host(GetParam(), fuelType(1, "Dízel", "Gázolaj"));
  for (const bool withServer : {false, true}) {
    ConnectionValues values = host.values();
    // The role follows the server value alone; the attach string decides the route.
    values.server = withServer ? "127.0.0.1" : "";
    DbComponents db;
    Outcome run;
    reconcile(run, db, values, common::THaviArak{});
    ASSERT_TRUE(run.result);
    // The run leaves the connection open, so QrS can ask the server which role this attachment
    // has.
    db.QrS.SQL().clear();
    db.QrS.SQL().add(
        "SELECT MON$ROLE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    db.QrS.ExecQuery();
    // The role column comes back padded, so only its first four characters are compared; an
    // attachment without a role shows NONE.
    EXPECT_EQ(db.QrS.Fields(0).AsString().substr(0, 4), withServer ? "TCP " : "NONE")
        << "server " << values.server;
    EXPECT_EQ(db.Varkona.ConnectParams().RoleName(), withServer ? "TCP" : "");
    EXPECT_EQ(db.Varkona.ConnectParams().CharSet(), "WIN1250");
    db.QrS.Close();
  }
}

// A second run on the same open DbComponents stops in setConnectionValues, outside AdatBetolt's
// connection guard, so the EDbError reaches the caller before any dialog, read or write.
TEST_P(ReconcileRoute, SecondRunWhileConnectedIsRefusedBeforeReadingAnything) {
  HostDatabase host(GetParam(), fuelType(1, "Dízel", "Gázolaj"));
  DbComponents db;
  Outcome first;
  reconcile(first, db, host.values(), gazolajInMarch(405));
  ASSERT_TRUE(first.result);
  ASSERT_EQ(host.uzaarRows().size(), 1u);

  Outcome second;
  try {
    reconcile(second, db, host.values(), gazolajInMarch(410));
    FAIL() << "the second run went through";
  } catch (const EDbError& error) {
    EXPECT_STREQ(error.what(), "Cannot perform operation -- DB is currently open.");
  }
  EXPECT_TRUE(second.Uzemanyagok.empty());
  EXPECT_TRUE(second.ui.errors.empty());
  EXPECT_TRUE(second.ui.questions.empty());
  EXPECT_EQ(host.uzaarRows(), std::vector<std::string>{"1|2018-03-01|405.00000|AA|Dízel|NAV ÁR"});
}

INSTANTIATE_TEST_SUITE_P(Routes, ReconcileRoute, ::testing::Values(Route::Embedded, Route::Server),
                         routeName);

struct ConnectFailure {
  const char* name;
  Route route;
  // Turns the working values into failing ones.
  void (*spoil)(ConnectionValues&);
};

const ConnectFailure kConnectFailures[] = {
    {"MissingFile", Route::Embedded, [](ConnectionValues& v) { v.adatbazis += ".missing"; }},
    {"EmptyName", Route::Embedded, [](ConnectionValues& v) { v.adatbazis.clear(); }},
    {"WrongPassword", Route::Server, [](ConnectionValues& v) { v.password = "not-the-password"; }},
    {"UnreachableServer", Route::Server,
     [](ConnectionValues& v) {
       v.adatbazis = "127.0.0.1/" + std::to_string(testsupport::closedLoopbackPort()) + ":" +
                     v.adatbazis.substr(v.adatbazis.find(':') + 1);
     }},
};

void PrintTo(const ConnectFailure& c, std::ostream* os) {
  *os << c.name;
}

class ConnectFailures : public ::testing::TestWithParam<ConnectFailure> {};

// A failed attachment returns false with the fixed dialog and one close request, passes the cause
// to onConnectFailure, and never reads fuel types, starts either transaction or writes UZAAR.
TEST_P(ConnectFailures, OneDialogACloseRequestAndNothingTouched) {
  const ConnectFailure& c = GetParam();
  NETUPDATE_REQUIRE_ROUTE(c.route);
  HostDatabase host(c.route, fuelType(1, "Dízel", "Gázolaj"));
  ConnectionValues values = host.values();
  c.spoil(values);

  DbComponents db;
  Outcome run;
  std::string cause;
  ReconcileOptions options;
  options.onConnectFailure = [&cause](const std::exception& e) { cause = e.what(); };
  run.result = AdatBetolt(db, values, gazolajInMarch(405), run.Uzemanyagok, run.ui, options);

  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.ui.errors,
            std::vector<std::string>{"Nem sikerült a kapcsolódás a USER adatbázishoz!"});
  EXPECT_EQ(run.ui.closeRequests, 1);
  EXPECT_FALSE(cause.empty());
  EXPECT_TRUE(run.Uzemanyagok.empty());
  EXPECT_FALSE(db.Varkona.Connected());
  EXPECT_FALSE(db.tr1.Active());
  EXPECT_FALSE(db.tr2.Active());
  EXPECT_TRUE(host.uzaarRows().empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, ConnectFailures, ::testing::ValuesIn(kConnectFailures),
                         [](const auto& param) { return std::string(param.param.name); });

// A machine without the client library: the same guarded failure, before any
// file or server is looked at.
TEST(ConnectFailure, NoClientLibrary) {
  // A client library name that cannot be loaded makes the connect step itself throw, which
  // AdatBetolt handles like any other failed attachment.
  DbComponents db;
  db.Varkona.setClientLibraryNames({"netupdate-no-such-fbclient"});
  Outcome run;
  std::string cause;
  ReconcileOptions options;
  options.onConnectFailure = [&cause](const std::exception& e) { cause = e.what(); };
  const ConnectionValues values{"127.0.0.1:C:\\ZEPA\\zepa.fdb", "SYSDBA", "masterkey", "127.0.0.1"};
  run.result = AdatBetolt(db, values, gazolajInMarch(405), run.Uzemanyagok, run.ui, options);

  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.ui.errors,
            std::vector<std::string>{"Nem sikerült a kapcsolódás a USER adatbázishoz!"});
  EXPECT_EQ(run.ui.closeRequests, 1);
  EXPECT_TRUE(run.ui.questions.empty());
  EXPECT_NE(cause.find("Cannot load the Firebird client library: netupdate-no-such-fbclient"),
            std::string::npos)
      << cause;
  EXPECT_TRUE(run.Uzemanyagok.empty());
  EXPECT_FALSE(db.Varkona.Connected());
  EXPECT_FALSE(db.tr1.Active());
  EXPECT_FALSE(db.tr2.Active());
}

}  // namespace
}  // namespace netupdate::db
