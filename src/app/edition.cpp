#include "app/edition.h"

#include "common/prices.h"

namespace netupdate::app {

std::string Edition::ev() const {
  return navYear ? std::to_string(*navYear) : std::string(common::ev);
}

}  // namespace netupdate::app
