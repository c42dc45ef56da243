/*
 * Each answer turns on whether navYear is set: without it, the common price year, the page link, a
 * default RunLog and the real stages; with it, that year, the site's section page, a log for that
 * year and stages made for that year.
 */
#include "app/edition.h"

#include <memory>

#include "app/real_stages.h"
#include "app/shell_rules.h"
#include "common/prices.h"
#include "nav/nav_site.h"

namespace netupdate::app {

std::string Edition::ev() const {
  return navYear ? std::to_string(*navYear) : std::string(common::ev);
}

std::string Edition::link() const {
  return navYear ? nav::navSectionUrl(nav::navOrigin()) : pageLink();
}

RunLog Edition::runLog() const {
  if (!navYear) return {};
  return logFolder.empty() ? RunLog(*navYear) : RunLog(*navYear, logFolder, RunLog::kLimit);
}

StagesFactory Edition::stages() const {
  if (!navYear) return [](RunLog&) { return makeRealStages(); };
  // The origin as it stands when the window is made, as `link` is read.
  return [year = *navYear](RunLog& log) -> std::unique_ptr<Stages> {
    return std::make_unique<NavYearStages>(year, nav::navOrigin(), log);
  };
}

}  // namespace netupdate::app
