#pragma once

#include <functional>
#include <memory>

#include "app/run_state.h"
#include "common/user_interface.h"

namespace netupdate::app {

class RunLog;

// The three stages as the window calls them. Expected failures are shown
// through `ui` and reported by the result; anything else is thrown.
class Stages {
 public:
  virtual ~Stages() = default;

  // Saves the page at state.link into state.TempFile.
  virtual bool OldalLetolt(RunState& state, common::UserInterface& ui) = 0;

  // Reads state.TempFile into state.haviarak; asks through `ui` where the
  // page leaves a choice to the person.
  virtual void Feldolgoz(RunState& state, common::UserInterface& ui) = 0;

  // Reconciles the database with state.haviarak; false only when the
  // connection failed, after it has asked for the window to close.
  virtual bool AdatBetolt(RunState& state, common::UserInterface& ui) = 0;
};

// The window calls it after its own controls exist, so the stages' components
// come after them and are released before them. `log` outlives the stages.
using StagesFactory = std::function<std::unique_ptr<Stages>(RunLog& log)>;

// The stages the default build runs with.
std::unique_ptr<Stages> makeRealStages();

}  // namespace netupdate::app
