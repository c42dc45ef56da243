#pragma once

#include <string>
#include <string_view>

namespace netupdate::common {

// SHA-256 of the bytes, as 64 lowercase hexadecimal digits: what a page a run
// saved is named by in its record, so it can be told from another copy.
std::string sha256Hex(std::string_view bytes);

}  // namespace netupdate::common
