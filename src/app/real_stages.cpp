/*
 * Runs the three stages of an update over one RunState: fetch a page into state.TempFile, parse it
 * into state.haviarak, then reconcile those monthly prices with the database through
 * db::AdatBetolt. RealStages fetches state.link and reconciles with empty options. NavYearStages
 * fetches and parses one year's page instead, and hooks callbacks into the reconciliation so each
 * step and each decision is written to a RunLog. Both share reconcile, which stamps the year
 * string given at construction onto the options.
 */
#include "app/real_stages.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/run_log.h"
#include "common/error.h"
#include "db/adat_betolt.h"
#include "download/oldal_letolt.h"
#include "nav/year_prices.h"
#include "parse/feldolgoz.h"

namespace netupdate::app {

RealStages::RealStages(std::string ev) : m_ev(std::move(ev)) {}

bool RealStages::OldalLetolt(RunState& state, common::UserInterface& ui) {
  // Downloads state.link with the member HTTP client into state.TempFile; the returned flag is the
  // stage's success.
  return download::OldalLetolt(IdHTTP1, state.link, state.TempFile, ui);
}

void RealStages::Feldolgoz(RunState& state, common::UserInterface&) {
  parse::Feldolgoz(state.TempFile, state.haviarak);
}

bool RealStages::AdatBetolt(RunState& state, common::UserInterface& ui) {
  return reconcile(state, ui, {});
}

bool RealStages::reconcile(RunState& state, common::UserInterface& ui,
                           db::ReconcileOptions options) {
  const db::ConnectionValues values{state.adatbazis, state.username, state.password, state.server};
  // Set after the caller's options arrive, so any ev a caller put there is replaced by the year
  // this object was built with.
  options.ev = m_ev;
  return db::AdatBetolt(m_db, values, state.haviarak, state.Uzemanyagok, ui, options);
}

NavYearStages::NavYearStages(int year, std::string origin, RunLog& log)
    : RealStages(std::to_string(year)), m_year(year), m_origin(std::move(origin)), m_log(log) {}

bool NavYearStages::OldalLetolt(RunState& state, common::UserInterface& ui) {
  return nav::OldalLetolt(IdHTTP1, m_origin, m_year, state.TempFile, state.yearPage, ui,
                          [&](const nav::NavYear& found) {
                            // Logs the page that was found: its URL, the temp file it went to, its
                            // body and whether it was the print form.
                            m_log.page(found.page.url, state.TempFile, found.page.body,
                                       found.printForm);
                          });
}

void NavYearStages::Feldolgoz(RunState& state, common::UserInterface& ui) {
  const nav::TableRead read = nav::Feldolgoz(state.TempFile, m_year, state.haviarak, ui);
  std::vector<std::string> fuels;
  for (const nav::NavColumn& column : read.columns) {
    // pricingKey can give null; then the entry is the fuel key alone, otherwise the fuel key, a
    // slash and the pricing key.
    const char* pricing = nav::pricingKey(column.pricing);
    fuels.push_back(std::string(nav::fuelKey(column.fuel)) +
                    (pricing ? std::string("/") + pricing : ""));
  }
  // A table read with no pricing logs an empty pricing value.
  m_log.table(read.months, fuels, read.question, read.answer,
              read.pricing == nav::Pricing::None ? "" : nav::pricingKey(read.pricing));
}

bool NavYearStages::AdatBetolt(RunState& state, common::UserInterface& ui) {
  // The fuel types as read; a developer's repeated run may have read them twice.
  const auto fuelTypes = [&state] {
    // Keeps the first entry for each uzaid, in the order read, so each fuel type gets one
    // unchanged line.
    std::vector<common::TUza> read;
    for (const common::TUza& uza : state.Uzemanyagok) {
      if (std::none_of(read.begin(), read.end(),
                       [&](const common::TUza& known) { return known.uzaid == uza.uzaid; })) {
        read.push_back(uza);
      }
    }
    return read;
  };
  const auto fuel = [&state](std::int32_t uzaid) {
    for (const common::TUza& uza : state.Uzemanyagok) {
      if (uza.uzaid == uzaid) return uza;
    }
    // An id not among the fuel types read is still logged, with its names empty.
    return common::TUza{uzaid, {}, {}};
  };
  const auto logged = [&](const db::DecisionEvent& event, bool written) {
    const bool replaced = event.decision == db::Decision::Replace;
    // Insert and Replace both log as inserts, Replace marked as having replaced a row. Every other
    // decision logs as an overwrite, counted as rewritten only when it was written and the
    // decision was Overwrite.
    if (event.decision == db::Decision::Insert || replaced) {
      m_log.insert(fuel(event.uzaid), event.datum, event.nav, replaced, written);
    } else {
      m_log.overwrite(fuel(event.uzaid), event.datum, event.stored, event.nav, event.answer,
                      written && event.decision == db::Decision::Overwrite);
    }
  };
  // A count for every fuel type read, told once the months are done.
  std::map<std::int32_t, int> unchanged;
  const auto tellUnchanged = [&] {
    // operator[] gives 0 for a fuel type with no unchanged month, so every type read gets a line.
    for (const common::TUza& uza : fuelTypes()) m_log.unchanged(uza, unchanged[uza.uzaid]);
  };
  db::ReconcileOptions options;
  options.observer = [&](const db::DecisionEvent& event) { logged(event, true); };
  options.onWriteFailed = [&](const db::DecisionEvent& event) { logged(event, false); };
  options.onUnchanged = [&](const common::TUza& uza, const common::Date&, float) {
    ++unchanged[uza.uzaid];
  };
  options.onConnectFailure = [this](const std::exception& error) {
    m_log.error("", common::causeChain(error));
  };
  try {
    const bool connected = reconcile(state, ui, options);
    // When reconcile reports no connection, no counts are logged.
    if (connected) tellUnchanged();
    return connected;
  } catch (...) {
    // Counts gathered before an exception are still logged before it is rethrown.
    tellUnchanged();
    throw;
  }
}

std::unique_ptr<Stages> makeRealStages() {
  // Builds the plain stages with the year held in common::ev.
  return std::make_unique<RealStages>(common::ev);
}

}  // namespace netupdate::app
