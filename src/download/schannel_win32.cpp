/*
 * Builds Schannel client credentials limited to TLS 1.2 and newer, and checks each finished
 * handshake by hand. After the handshake, checkTlsVersion rejects an older negotiated protocol.
 * verifyServerCertificate takes the server's certificate, builds its chain for server
 * authentication, tests the chain's own trust flags, and then runs the SSL policy with the host
 * name. Each failure becomes an ETlsError whose cause or reason text comes from schannelReason.
 */
#include "download/schannel_win32.h"

#include <cstdio>

#include "common/os_error.h"
#include "common/wide_text.h"
#include "download/host_address.h"
#include "download/http_errors.h"

namespace netupdate::download {

namespace {

// Lets the certificate from QueryContextAttributesW be freed on every exit, throws included.
struct CertificateFree {
  void operator()(const CERT_CONTEXT* certificate) const {
    ::CertFreeCertificateContext(certificate);
  }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

struct ChainFree {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { ::CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// Must run straight after the failing call, before another API call can overwrite the thread's
// last error.
ETlsError lastErrorFailure() {
  return ETlsError::failed(ETlsError::Cause::Other,
                           schannelReason(HRESULT_FROM_WIN32(::GetLastError())));
}

// A chain whose certificate lacks the server-auth usage is still built; it carries
// CERT_TRUST_IS_NOT_VALID_FOR_USAGE, which verifyServerCertificate tests.
Chain chainOf(const CERT_CONTEXT* certificate) {
  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {serverAuth};
  CERT_CHAIN_PARA request{};
  request.cbSize = sizeof request;
  request.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  request.RequestedUsage.Usage.cUsageIdentifier = 1;
  request.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* built = nullptr;
  // The server's intermediates come in the certificate's own store; the
  // default engine trusts the system's Root store.
  if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &request,
                                 0, nullptr, &built)) {
    // Only a failure to build throws here; trust problems come back as flags in the chain.
    throw lastErrorFailure();
  }
  return Chain(built);
}

// Returning true only means the check ran; its verdict is dwError, with S_OK meaning pass. name
// has to outlive the call, since pwszServerName points into it.
HRESULT sslPolicyVerdict(const CERT_CHAIN_CONTEXT* chain, const std::string& host) {
  std::wstring name = common::widen(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS verdict{};
  verdict.cbSize = sizeof verdict;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict)) {
    throw lastErrorFailure();
  }
  return static_cast<HRESULT>(verdict.dwError);
}

}  // namespace

std::string schannelReason(SECURITY_STATUS status) {
  const auto code = static_cast<DWORD>(status);
  const std::string text = common::osErrorText(code, common::OsErrorLanguage::EnglishFirst);
  char hex[16];
  // "0x" plus eight zero-padded hex digits and the terminator take 11 of the 16 bytes; status 5
  // prints as 0x00000005.
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  // An empty system text gives "Schannel error (0x00000005).".
  return (text.empty() ? std::string("Schannel error") : text) + " (" + hex + ").";
}

SchannelCredentials::SchannelCredentials() {
  const DWORD flags =
      SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  // From TLS 1.2 up, whatever the system offers, TLS 1.3 included.
  TLS_PARAMETERS parameters{};
  // Older protocols are switched off rather than newer ones listed, so versions above 1.2 stay
  // available.
  parameters.grbitDisabledProtocols =
      SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
  SCH_CREDENTIALS current{};
  current.dwVersion = SCH_CREDENTIALS_VERSION;
  current.dwFlags = flags;
  current.cTlsParameters = 1;
  current.pTlsParameters = &parameters;
  // Any failure, not only an unknown structure, leads to the older structure.
  if (acquire(&current) == SEC_E_OK) return;
  // A system older than the structure: Windows 7 speaks TLS 1.2 only when a
  // program asks for it by name.
  SCHANNEL_CRED older{};
  older.dwVersion = SCHANNEL_CRED_VERSION;
  older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  older.dwFlags = flags;
  const SECURITY_STATUS status = acquire(&older);
  if (status == SEC_E_OK) return;
  // Only these two statuses count as a protocol problem; every other one is Cause::Other.
  const bool unsupported =
      status == SEC_E_ALGORITHM_MISMATCH || status == SEC_E_UNSUPPORTED_FUNCTION;
  throw ETlsError::failed(unsupported ? ETlsError::Cause::Protocol : ETlsError::Cause::Other,
                          schannelReason(status));
}

SECURITY_STATUS SchannelCredentials::acquire(void* data) {
  wchar_t package[] = UNISP_NAME_W;
  TimeStamp expiry{};
  // Fills m_handle on success; data is either an SCH_CREDENTIALS or a SCHANNEL_CRED.
  return ::AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, data, nullptr,
                                     nullptr, &m_handle, &expiry);
}

void checkTlsVersion(CtxtHandle* context) {
  SecPkgContext_ConnectionInfo connection{};
  // If the attribute cannot be read, the version check is skipped and no error is raised.
  if (::QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection) != SEC_E_OK) {
    return;
  }
  const DWORD older = SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1;
  if ((connection.dwProtocol & older) != 0) {
    throw ETlsError::failed(ETlsError::Cause::Protocol,
                            "the server offers no TLS version from 1.2 up.");
  }
}

void verifyServerCertificate(CtxtHandle* context, const std::string& host) {
  const CERT_CONTEXT* received = nullptr;
  const SECURITY_STATUS status =
      ::QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
  // Wrapped before status is checked, so a certificate returned together with an error is still
  // freed.
  const Certificate certificate(received);
  if (status != SEC_E_OK || !certificate) {
    throw ETlsError::failed(ETlsError::Cause::Other, schannelReason(status));
  }
  const Chain chain = chainOf(certificate.get());
  // Some systems' SSL policy (Wine's, for one) lets a chain that ends at no
  // trusted root pass, so the chain's own verdict comes first.
  const DWORD trust = chain->TrustStatus.dwErrorStatus;
  // When a chain has several faults, this order picks the one reported: trust first, then time,
  // revocation, usage.
  if ((trust & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC)) != 0) {
    throw ETlsError::untrusted();
  }
  if ((trust & CERT_TRUST_IS_NOT_TIME_VALID) != 0) throw ETlsError::expired();
  if ((trust & CERT_TRUST_IS_REVOKED) != 0) {
    throw ETlsError::failed(ETlsError::Cause::Other, schannelReason(CERT_E_REVOKED));
  }
  if ((trust & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0) {
    throw ETlsError::failed(ETlsError::Cause::Other, schannelReason(CERT_E_WRONG_USAGE));
  }
  // The policy adds the host name and the constraints the chain carries.
  switch (const HRESULT verdict = sslPolicyVerdict(chain.get(), host)) {
    case S_OK:
      return;
    case CERT_E_EXPIRED:
      throw ETlsError::expired();
    case CERT_E_CN_NO_MATCH:
      throw ETlsError::wrongHost(urlHost(host));
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_UNTRUSTEDCA:
    case CERT_E_CHAINING:
    case TRUST_E_CERT_SIGNATURE:
      throw ETlsError::untrusted();
    default:
      throw ETlsError::failed(ETlsError::Cause::Other, schannelReason(verdict));
  }
}

}  // namespace netupdate::download
