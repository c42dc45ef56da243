#include "app/real_stages.h"

#include <utility>

#include "db/adat_betolt.h"
#include "download/oldal_letolt.h"
#include "nav/year_prices.h"
#include "parse/feldolgoz.h"

namespace netupdate::app {

RealStages::RealStages(std::string ev) : m_ev(std::move(ev)) {}

bool RealStages::OldalLetolt(RunState& state, common::UserInterface& ui) {
  return download::OldalLetolt(IdHTTP1, state.link, state.TempFile, ui);
}

void RealStages::Feldolgoz(RunState& state, common::UserInterface&) {
  parse::Feldolgoz(state.TempFile, state.haviarak);
}

bool RealStages::AdatBetolt(RunState& state, common::UserInterface& ui) {
  const db::ConnectionValues values{state.adatbazis, state.username, state.password, state.server};
  db::ReconcileOptions options;
  options.ev = m_ev;
  return db::AdatBetolt(m_db, values, state.haviarak, state.Uzemanyagok, ui, options);
}

NavYearStages::NavYearStages(int year, std::string origin)
    : RealStages(std::to_string(year)), m_year(year), m_origin(std::move(origin)) {}

bool NavYearStages::OldalLetolt(RunState& state, common::UserInterface& ui) {
  return nav::OldalLetolt(IdHTTP1, m_origin, m_year, state.TempFile, state.yearPage, ui);
}

void NavYearStages::Feldolgoz(RunState& state, common::UserInterface& ui) {
  nav::Feldolgoz(state.TempFile, m_year, state.haviarak, ui);
}

std::unique_ptr<Stages> makeRealStages() {
  return std::make_unique<RealStages>(common::ev);
}

}  // namespace netupdate::app
