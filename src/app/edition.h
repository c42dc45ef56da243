#pragma once

#include <optional>
#include <string>

#include "app/run_log.h"
#include "app/stages.h"

namespace netupdate::app {

// What a build's window brings, set when the build is configured
// (NETUPDATE_YEAR). The default build is the 2018 window: its page at NAV's
// old address over plain HTTP. A build for a year brings that year's prices
// from NAV's current site, over HTTPS, and writes them for that year.
struct Edition {
  std::optional<int> navYear;
  // Where a year's window keeps its run log; empty: the user's own folder.
  std::string logFolder;

  // `ev`: the price year every date is built from.
  std::string ev() const;
  // `link`: where the download starts. In a year build, the site's
  // fuel-price section page (NETUPDATE_NAV_SITE replaces the origin).
  std::string link() const;
  // The run log of a year's window; one that records nothing in the 2018
  // window.
  RunLog runLog() const;
  // The stages the product runs with.
  StagesFactory stages() const;
};

}  // namespace netupdate::app
