#include "download/host_address.h"

#include <cstddef>

namespace netupdate::download {

namespace {

bool isDecimal(char c) {
  return c >= '0' && c <= '9';
}

bool isHex(char c) {
  return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Four decimal parts of 0 to 255, none with a leading zero.
bool isIpv4(std::string_view text) {
  int parts = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dot = text.find('.', at);
    const std::string_view part = text.substr(at, dot == std::string_view::npos ? dot : dot - at);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    int value = 0;
    for (const char c : part) {
      if (!isDecimal(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (dot == std::string_view::npos) return parts == 4;
    at = dot + 1;
  }
}

// Eight groups of one to four hex digits, or fewer with one "::" standing
// for at least one zero group; the last two groups may be written as IPv4.
bool isIpv6(std::string_view text) {
  int groups = 0;
  bool compressed = false;
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    compressed = true;
    at = 2;
  }
  while (at < text.size()) {
    const std::size_t colon = text.find(':', at);
    const std::string_view group =
        text.substr(at, colon == std::string_view::npos ? colon : colon - at);
    if (group.find('.') != std::string_view::npos) {
      if (colon != std::string_view::npos || !isIpv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (const char c : group) {
      if (!isHex(c)) return false;
    }
    ++groups;
    if (colon == std::string_view::npos) break;
    at = colon + 1;
    if (at < text.size() && text[at] == ':') {
      if (compressed) return false;
      compressed = true;
      ++at;
    } else if (at == text.size()) {
      // A single colon at the end.
      return false;
    }
  }
  return compressed ? groups < 8 : groups == 8;
}

}  // namespace

bool isIpAddress(std::string_view host) {
  return host.find(':') != std::string_view::npos ? isIpv6(host) : isIpv4(host);
}

std::string urlHost(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace netupdate::download
