/*
 * Runs the scripted stage functions and logs each call. When a context is set, its text is
 * appended after " | ".
 */
#include "app/testing/stage_double.h"

#include <fstream>

#include "app/shell_rules.h"

namespace netupdate::app {

void StageDouble::record(const char* what) {
  m_log->push_back(context ? std::string(what) + " | " + context() : std::string(what));
}

bool StageDouble::OldalLetolt(RunState& state, common::UserInterface& ui) {
  record("OldalLetolt");
  // An unscripted download counts as saved.
  const bool saved = download ? download(state, ui) : true;
  // Even a failed download leaves a (possibly empty) page file behind.
  std::ofstream(pathFromUtf8(state.TempFile), std::ios::binary) << "<html>page</html>";
  return saved;
}

void StageDouble::Feldolgoz(RunState& state, common::UserInterface& ui) {
  record("Feldolgoz");
  if (parse) parse(state, ui);
}

bool StageDouble::AdatBetolt(RunState& state, common::UserInterface& ui) {
  record("AdatBetolt");
  return reconcile ? reconcile(state, ui) : true;
}

StagesFactory stageDoubleFactory(std::shared_ptr<StageDouble::Log> log, StageDouble** made) {
  // The run log is ignored. *made points at the latest double, which the window owns.
  return [log, made](RunLog&) -> std::unique_ptr<Stages> {
    auto stages = std::make_unique<StageDouble>(log);
    *made = stages.get();
    return stages;
  };
}

}  // namespace netupdate::app
