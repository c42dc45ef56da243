#include "common/error.h"

#include <vector>

namespace netupdate::common {

namespace {

void collectMessages(const std::exception& error, std::vector<std::string>& messages) {
  messages.emplace_back(error.what());
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    collectMessages(inner, messages);
  } catch (...) {
    // A non-standard cause carries no text.
  }
}

}  // namespace

std::string innermostMessage(const std::exception& error) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    return innermostMessage(inner);
  } catch (...) {
    // A nested non-standard exception carries no text; the outer one is the best we have.
  }
  return error.what();
}

std::string causeChain(const std::exception& error) {
  std::vector<std::string> messages;
  collectMessages(error, messages);
  std::string chain;
  for (const std::string& message : messages) {
    if (message.empty() || chain.find(message) != std::string::npos) continue;
    chain += (chain.empty() ? "" : ": ") + message;
  }
  return chain;
}

}  // namespace netupdate::common
