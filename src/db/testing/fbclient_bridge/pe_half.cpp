// The PE half of the Wine client bridge: an fbclient.dll for the Windows
// tests under Wine that exports the entry points netupdate resolves, with
// each bitness's own calling convention, and hands every call through Wine's
// call gate to its Unix half, which runs it on Linux's libfbclient. Both
// halves share the address space, so status vectors, XSQLDAs, buffers and
// handles pass as they are.
//
// What a Windows client does that Linux's doesn't happens here: a database
// path arrives in the process's ANSI code page as a Windows path, and is
// handed on as the Unix path Wine maps it to, in UTF-8. The Firebird server
// the tests use runs on this machine, so the path in "host:path" is mapped
// the same way; a path already in Unix form passes unchanged.

#include <windows.h>

#include <ibase.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" {
#include "bridge_calls.h"
}

namespace {

using UnixHandle = UINT64;
using NtStatus = LONG;
using Dispatcher = NtStatus(WINAPI*)(UnixHandle, unsigned int, void*);
using QueryVirtualMemory = NtStatus(WINAPI*)(HANDLE, const void*, int, void*, SIZE_T, SIZE_T*);
using UnixFileName = char*(CDECL*)(LPCWSTR);

constexpr int kMemoryWineUnixFuncs = 1000;
constexpr ISC_STATUS kUnavailable = 335544375;  // isc_unavailable

UnixHandle g_unix = 0;
Dispatcher g_dispatch = nullptr;

// GetProcAddress's generic type, turned into the function's own.
template <typename T>
T procAddress(const wchar_t* module, const char* name) {
  return reinterpret_cast<T>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(module), name)));
}

// Finds the Unix half and has it load libfbclient; false when either fails,
// so that loading the DLL fails as loading a broken client does.
bool connectUnixHalf(HMODULE self) {
  const auto query = procAddress<QueryVirtualMemory>(L"ntdll.dll", "NtQueryVirtualMemory");
  // A variable, not a function: it holds the gate's address.
  const auto dispatcher = reinterpret_cast<Dispatcher*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "__wine_unix_call_dispatcher"));
  if (query == nullptr || dispatcher == nullptr || *dispatcher == nullptr) return false;
  if (query(::GetCurrentProcess(), self, kMemoryWineUnixFuncs, &g_unix, sizeof g_unix, nullptr) !=
      0) {
    return false;
  }
  g_dispatch = *dispatcher;
  BridgeCall call{};
  return g_dispatch(g_unix, kBridgeOpen, &call) == 0 && call.result == 0;
}

template <typename T>
uintptr_t pass(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    // Signed values keep their sign through the widening.
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
  }
}

template <typename... Args>
intptr_t forward(BridgeCallCode code, Args... args) {
  static_assert(sizeof...(Args) <= kBridgeMaxArgs);
  BridgeCall call{{pass(args)...}, 0};
  g_dispatch(g_unix, code, &call);
  return call.result;
}

// Empty where the text is empty or, with MB_ERR_INVALID_CHARS, not valid.
std::wstring widen(std::string_view text, UINT codePage, DWORD flags) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
  return wide;
}

// The Unix name Wine gives a Windows path, links resolved, or empty where it
// has none.
std::string unixPath(std::string_view ansi) {
  static const auto toUnix = procAddress<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
  if (toUnix == nullptr || ansi.empty()) return {};
  char* converted = toUnix(widen(ansi, CP_ACP, 0).c_str());
  if (converted == nullptr) return {};
  char resolved[4096];
  const bool ok = forward(kBridgeRealPath, converted, resolved, sizeof resolved) == 0;
  ::HeapFree(::GetProcessHeap(), 0, converted);
  return ok ? std::string(resolved) : std::string();
}

bool windowsPath(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// A database name as libfbclient on Linux reads it: a local Windows path, or
// one after a server's "host:" or "host/port:", becomes its Unix path.
std::string databaseName(std::string_view name) {
  std::size_t pathStart = 0;
  if (!windowsPath(name)) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return std::string(name);
    pathStart = colon + 1;
  }
  const std::string_view path = name.substr(pathStart);
  if (!windowsPath(path)) return std::string(name);
  const std::string converted = unixPath(path);
  if (converted.empty()) return std::string(name);
  return std::string(name.substr(0, pathStart)) + converted;
}

std::string convert(std::string_view text, UINT from, DWORD flags, UINT to) {
  const std::wstring wide = widen(text, from, flags);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int outLength =
      ::WideCharToMultiByte(to, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(outLength), '\0');
  ::WideCharToMultiByte(to, 0, wide.data(), length, out.data(), outLength, nullptr, nullptr);
  return out;
}

// A Windows client reads the texts of the attachment's parameters (user,
// password, role) in the ANSI code page; Linux's reads them in UTF-8 (the
// Unix half pins its character set). The block unchanged where it can't be
// read, for the client to refuse.
std::string parametersForLinux(std::string_view dpb) {
  if (dpb.empty() || dpb[0] != isc_dpb_version1) return std::string(dpb);
  std::string out(1, dpb[0]);
  std::size_t at = 1;
  while (at < dpb.size()) {
    if (at + 2 > dpb.size()) return std::string(dpb);
    const char tag = dpb[at];
    const auto length = static_cast<unsigned char>(dpb[at + 1]);
    if (at + 2 + length > dpb.size()) return std::string(dpb);
    std::string value(dpb.substr(at + 2, length));
    if (tag == isc_dpb_user_name || tag == isc_dpb_password || tag == isc_dpb_sql_role_name) {
      value = convert(value, CP_ACP, 0, CP_UTF8);
      if (value.size() > 255) return std::string(dpb);
    }
    out += tag;
    out += static_cast<char>(value.size());
    out += value;
    at += 2 + length;
  }
  return out;
}

// The error of a failed attach names the file as the program named it, as a
// Windows client's does, not by the Unix path it was opened under.
void nameAsGiven(ISC_STATUS* status, const std::string& unixName, const std::string& given) {
  thread_local std::string named;
  named = given;
  for (ISC_STATUS* item = status; *item != isc_arg_end;) {
    const ISC_STATUS type = item[0];
    if (type == isc_arg_cstring) {
      const auto length = static_cast<std::size_t>(item[1]);
      const char* text = reinterpret_cast<const char*>(item[2]);
      if (std::string_view(text, length) == unixName) {
        item[1] = static_cast<ISC_STATUS>(named.size());
        item[2] = reinterpret_cast<ISC_STATUS>(named.c_str());
      }
      item += 3;
      continue;
    }
    if (type == isc_arg_string || type == isc_arg_interpreted || type == isc_arg_sql_state) {
      if (unixName == reinterpret_cast<const char*>(item[1])) {
        item[1] = reinterpret_cast<ISC_STATUS>(named.c_str());
      }
    }
    item += 2;
  }
}

// CREATE DATABASE names its file inside the statement.
std::string statementText(std::string_view sql) {
  std::size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::string(sql);
  constexpr std::string_view kCreate = "CREATE DATABASE '";
  if (sql.size() - start < kCreate.size() ||
      ::_strnicmp(sql.data() + start, kCreate.data(), kCreate.size()) != 0) {
    return std::string(sql);
  }
  const std::size_t open = start + kCreate.size();
  const std::size_t close = sql.find('\'', open);
  if (close == std::string_view::npos) return std::string(sql);
  return std::string(sql.substr(0, open)) + databaseName(sql.substr(open, close - open)) +
         std::string(sql.substr(close));
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    ::DisableThreadLibraryCalls(instance);
    return connectUnixHalf(instance) ? TRUE : FALSE;
  }
  return TRUE;
}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short length, const ISC_SCHAR* name,
                                          isc_db_handle* db, short dpbLength,
                                          const ISC_SCHAR* dpb) {
  const std::string given =
      length <= 0 ? std::string(name) : std::string(name, static_cast<std::size_t>(length));
  const std::string unixName = databaseName(given);
  if (unixName.size() > 0x7fff) {
    status[0] = isc_arg_gds;
    status[1] = kUnavailable;
    status[2] = isc_arg_end;
    return kUnavailable;
  }
  const std::string parameters =
      parametersForLinux(dpbLength <= 0 || dpb == nullptr
                             ? std::string_view()
                             : std::string_view(dpb, static_cast<std::size_t>(dpbLength)));
  const auto result =
      forward(kAttachDatabase, status, static_cast<short>(unixName.size()), unixName.c_str(), db,
              static_cast<short>(parameters.size()), parameters.data());
  if (result != 0) nameAsGiven(status, unixName, given);
  return result;
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* status, isc_db_handle* db) {
  return forward(kDetachDatabase, status, db);
}

ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* status, isc_db_handle* db, short itemsLength,
                                        const ISC_SCHAR* items, short bufferLength,
                                        ISC_SCHAR* buffer) {
  return forward(kDatabaseInfo, status, db, itemsLength, items, bufferLength, buffer);
}

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* status, isc_tr_handle* transaction,
                                         short count, void* vector) {
  return forward(kStartMultiple, status, transaction, count, vector);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
  return forward(kCommitTransaction, status, transaction);
}

ISC_STATUS ISC_EXPORT isc_commit_retaining(ISC_STATUS* status, isc_tr_handle* transaction) {
  return forward(kCommitRetaining, status, transaction);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction) {
  return forward(kRollbackTransaction, status, transaction);
}

ISC_STATUS ISC_EXPORT isc_dsql_alloc_statement2(ISC_STATUS* status, isc_db_handle* db,
                                                isc_stmt_handle* statement) {
  return forward(kDsqlAllocStatement2, status, db, statement);
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction,
                                       isc_stmt_handle* statement, unsigned short length,
                                       const ISC_SCHAR* sql, unsigned short dialect,
                                       XSQLDA* output) {
  return forward(kDsqlPrepare, status, transaction, statement, length, sql, dialect, output);
}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* statement,
                                        short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
  return forward(kDsqlSqlInfo, status, statement, itemsLength, items, bufferLength, buffer);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement,
                                        unsigned short version, XSQLDA* output) {
  return forward(kDsqlDescribe, status, statement, version, output);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement,
                                             unsigned short version, XSQLDA* input) {
  return forward(kDsqlDescribeBind, status, statement, version, input);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* transaction,
                                       isc_stmt_handle* statement, unsigned short version,
                                       const XSQLDA* input) {
  return forward(kDsqlExecute, status, transaction, statement, version, input);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* db,
                                                 isc_tr_handle* transaction, unsigned short length,
                                                 const ISC_SCHAR* sql, unsigned short dialect,
                                                 const XSQLDA* input) {
  const std::string text = statementText(length == 0 ? std::string_view(sql)
                                                     : std::string_view(sql, std::size_t{length}));
  return forward(kDsqlExecuteImmediate, status, db, transaction,
                 static_cast<unsigned short>(length == 0 ? 0 : text.size()), text.c_str(), dialect,
                 input);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement,
                                     unsigned short version, const XSQLDA* output) {
  return forward(kDsqlFetch, status, statement, version, output);
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement,
                                              unsigned short option) {
  return forward(kDsqlFreeStatement, status, statement, option);
}

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* status) {
  return static_cast<ISC_LONG>(forward(kSqlcode, status));
}

void ISC_EXPORT isc_sql_interprete(short code, ISC_SCHAR* buffer, short length) {
  forward(kSqlInterprete, code, buffer, length);
}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** cursor) {
  return static_cast<ISC_LONG>(forward(kFbInterpret, buffer, size, cursor));
}

ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* bytes, short length) {
  return static_cast<ISC_LONG>(forward(kVaxInteger, bytes, length));
}

void ISC_EXPORT isc_get_client_version(ISC_SCHAR* buffer) {
  forward(kGetClientVersion, buffer);
}

int ISC_EXPORT isc_get_client_major_version() {
  return static_cast<int>(forward(kGetClientMajorVersion));
}

int ISC_EXPORT isc_get_client_minor_version() {
  return static_cast<int>(forward(kGetClientMinorVersion));
}

}  // extern "C"
