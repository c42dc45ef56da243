#pragma once

#include <string>
#include <string_view>

namespace netupdate::download {

// Whether a connector's host (an IPv6 literal without its brackets) is an IP
// address: a dotted-quad IPv4 address or an IPv6 literal, as inet_pton reads
// them. Anything else is a DNS name, even where a resolver would take it for
// an address ("1234", "010.0.0.1"). Both TLS connectors decide by this alone
// whether the certificate is checked for an address or for a name and
// whether the server name is sent, so a host reads the same on every
// platform.
bool isIpAddress(std::string_view host);

// The host as a URL writes it, for messages: an IPv6 literal in brackets.
std::string urlHost(const std::string& host);

}  // namespace netupdate::download
