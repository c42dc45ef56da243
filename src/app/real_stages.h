#pragma once

#include <string>

#include "app/stages.h"
#include "db/adat_betolt.h"
#include "db/db_components.h"
#include "download/http_client.h"

namespace netupdate::app {

// The stages as the product runs them, over the components the window owns:
// the HTTP client first, the database objects last, so those go first.
// `ev` is the price year the reconciliation dates its months with.
class RealStages : public Stages {
 public:
  explicit RealStages(std::string ev);

  bool OldalLetolt(RunState& state, common::UserInterface& ui) override;
  void Feldolgoz(RunState& state, common::UserInterface& ui) override;
  bool AdatBetolt(RunState& state, common::UserInterface& ui) override;

 protected:
  bool reconcile(RunState& state, common::UserInterface& ui, db::ReconcileOptions options);

  download::THttpClient IdHTTP1;

 private:
  std::string m_ev;
  db::DbComponents m_db;
};

// A year build's stages: the year's page from NAV's current site at
// `origin`, its table into the host's categories, and the same
// reconciliation for that year; what each of them did goes into `log`.
class NavYearStages : public RealStages {
 public:
  NavYearStages(int year, std::string origin, RunLog& log);

  bool OldalLetolt(RunState& state, common::UserInterface& ui) override;
  void Feldolgoz(RunState& state, common::UserInterface& ui) override;
  bool AdatBetolt(RunState& state, common::UserInterface& ui) override;

 private:
  int m_year;
  std::string m_origin;
  RunLog& m_log;
};

}  // namespace netupdate::app
