/*
 * Builds the messages of the download errors. A Windows Sockets code is looked up in a fixed table
 * of code-and-text pairs, and ESocketError puts the code and that text into one message. The
 * ETlsError factories give each cause a user can act on a fixed sentence, and put the common
 * handshake prefix before any other reason. The lookup is a linear scan, so the table needs no
 * order and its size must match the entries listed.
 */
#include "download/http_errors.h"

#include <algorithm>
#include <array>
#include <utility>

namespace netupdate::download {

namespace {

// The texts users of the original Windows program know these codes by.
constexpr std::array<std::pair<std::int32_t, const char*>, 39> kSocketErrorTexts{{
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Buffer fault."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
    {11001, "Host not found."},
}};

}  // namespace

// Scans the table from the start and returns the text of the first matching code. For example,
// 10061 gives "Connection refused.", while 11002 (kWsaTryAgain), which is not in the table, gives
// an empty string.
std::string socketErrorText(std::int32_t code) {
  const auto found = std::find_if(kSocketErrorTexts.begin(), kSocketErrorTexts.end(),
                                  [code](const auto& entry) { return entry.first == code; });
  return found == kSocketErrorTexts.end() ? std::string() : std::string(found->second);
}

// The code and its text are joined by CR LF, so 10054 reads "Socket Error # 10054\r\nConnection
// reset by peer.". A code with no text still yields a message that ends right after the line
// break.
ESocketError::ESocketError(std::int32_t code)
    : common::Error("Socket Error # " + std::to_string(code) + "\r\n" + socketErrorText(code)),
      m_code(code) {}

// The sentence is fixed, so it does not depend on which TLS library reported the cause.
ETlsError ETlsError::untrusted() {
  return {Cause::Untrusted, "TLS handshake failed: the server's certificate is not trusted."};
}

ETlsError ETlsError::expired() {
  return {Cause::Expired, "TLS handshake failed: the server's certificate has expired."};
}

// The host goes into the sentence unchanged, followed by a full stop, so any bracketing of an IPv6
// literal must already be done.
ETlsError ETlsError::wrongHost(const std::string& host) {
  return {Cause::WrongHost,
          "TLS handshake failed: the server's certificate is not valid for " + host + "."};
}

// The reason is appended as given after the common prefix. Unlike the fixed sentences, no full
// stop is added.
ETlsError ETlsError::failed(Cause cause, const std::string& reason) {
  return {cause, "TLS handshake failed: " + reason};
}

}  // namespace netupdate::download
