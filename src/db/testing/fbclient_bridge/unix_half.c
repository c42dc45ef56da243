/* The Unix half of the Wine client bridge: Wine loads it beside the PE half
 * (fbclient.dll) and runs each call the PE half passes through its call gate
 * on Linux's own Firebird client library, libfbclient.so.2.
 *
 * Wine runs these calls on a small stack of its own, which the embedded
 * engine overflows on a deeply nested statement; every call therefore runs
 * on an 8 MiB stack of the bridge's own per thread, with a guard page below.
 *
 * The 32-bit client and engine are not Debian's installed ones (their
 * packages can't sit beside the 64-bit server's), but a folder unpacked by
 * scripts/setup-fbclient32, named by NETUPDATE_FBCLIENT_ROOT: its libraries
 * are loaded by path first, so libfbclient's own dependencies and the engine
 * plugin find them by name. FIREBIRD points the client at its folder and
 * FIREBIRD_BOOT_BUILD has it look there for everything (plugins, character
 * sets, and with FIREBIRD_MSG its messages) rather than where the package
 * would have put them; its lock files are kept apart from the 64-bit
 * engine's and server's, whose layout differs (a database file is still
 * opened by one engine at a time).
 *
 * libfbclient reads names and texts in the character set of the calling
 * thread's locale; Wine's own may not be UTF-8, so every call runs with
 * LC_CTYPE pinned to C.UTF-8, as netupdate's Linux build does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <ibase.h>
#include <limits.h>
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>

#include "bridge_calls.h"

typedef int NtStatus;
typedef NtStatus (*UnixEntry)(void*);

static void* g_client;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

/* The libraries of the 32-bit root, each before the ones that need it. */
static const char* const kRootLibraries[] = {
    "lib/i386-linux-gnu/libgcc_s.so.1",       "usr/lib/i386-linux-gnu/libstdc++.so.6",
    "usr/lib/i386-linux-gnu/libtommath.so.1", "usr/lib/i386-linux-gnu/libicudata.so.72",
    "usr/lib/i386-linux-gnu/libicuuc.so.72",  "usr/lib/i386-linux-gnu/libicui18n.so.72",
    "usr/lib/i386-linux-gnu/libib_util.so",   "usr/lib/i386-linux-gnu/libfbclient.so.2",
};

static void openClient(void) {
  const char* root = getenv("NETUPDATE_FBCLIENT_ROOT");
  if (sizeof(void*) == 4 && root != NULL && *root != '\0') {
    char path[4096];
    snprintf(path, sizeof path, "%s/usr/lib/i386-linux-gnu/firebird/3.0", root);
    setenv("FIREBIRD", path, 0);
    setenv("FIREBIRD_MSG", path, 0);
    setenv("FIREBIRD_BOOT_BUILD", "1", 0);
    setenv("FIREBIRD_LOCK", "/tmp/netupdate-firebird-i386", 0);
    for (size_t i = 0; i < sizeof kRootLibraries / sizeof kRootLibraries[0]; ++i) {
      snprintf(path, sizeof path, "%s/%s", root, kRootLibraries[i]);
      void* library = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
      if (library != NULL) g_client = library;
    }
    return;
  }
  g_client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
}

static void* entry(const char* name) {
  return g_client != NULL ? dlsym(g_client, name) : NULL;
}

/* Wine names a drive's files through a link whose name has a colon in it
 * (dosdevices/c:), which libfbclient would read as "host:path": the path is
 * handed on with its links resolved. A file yet to be created is found
 * through its folder. */
static int realPath(const char* path, char* buffer, size_t size) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == NULL) {
    const char* slash = strrchr(path, '/');
    if (slash == NULL || slash == path || (size_t)(slash - path) >= sizeof resolved) return 1;
    char folder[PATH_MAX];
    memcpy(folder, path, (size_t)(slash - path));
    folder[slash - path] = '\0';
    if (realpath(folder, resolved) == NULL) return 1;
    if (strlen(resolved) + strlen(slash) >= sizeof resolved) return 1;
    strcat(resolved, slash);
  }
  if (strlen(resolved) >= size) return 1;
  strcpy(buffer, resolved);
  return 0;
}

#define ARG(type, i) ((type)(call->args[i]))
#define SHORT(i) ((short)(intptr_t)call->args[i])
#define USHORT(i) ((unsigned short)call->args[i])

/* Looks the entry point up once, under its ibase.h type. */
#define CLIENT_FN(name)                                                \
  static __typeof__(&name) fn = NULL;                                  \
  if (fn == NULL) fn = (__typeof__(&name))entry(#name);                \
  if (fn == NULL) {                                                    \
    fprintf(stderr, "fbclient bridge: libfbclient lacks %s\n", #name); \
    abort();                                                           \
  }

static void run(int code, struct BridgeCall* call) {
  switch (code) {
    case kBridgeOpen:
      pthread_once(&g_once, openClient);
      call->result = g_client != NULL && entry("isc_attach_database") != NULL ? 0 : 1;
      break;
    case kBridgeRealPath:
      call->result = realPath(ARG(const char*, 0), ARG(char*, 1), (size_t)call->args[2]);
      break;
    case kAttachDatabase: {
      CLIENT_FN(isc_attach_database);
      call->result = fn(ARG(ISC_STATUS*, 0), SHORT(1), ARG(const ISC_SCHAR*, 2),
                        ARG(isc_db_handle*, 3), SHORT(4), ARG(const ISC_SCHAR*, 5));
      break;
    }
    case kDetachDatabase: {
      CLIENT_FN(isc_detach_database);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_db_handle*, 1));
      break;
    }
    case kDatabaseInfo: {
      CLIENT_FN(isc_database_info);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_db_handle*, 1), SHORT(2),
                        ARG(const ISC_SCHAR*, 3), SHORT(4), ARG(ISC_SCHAR*, 5));
      break;
    }
    case kStartMultiple: {
      CLIENT_FN(isc_start_multiple);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1), SHORT(2), ARG(void*, 3));
      break;
    }
    case kCommitTransaction: {
      CLIENT_FN(isc_commit_transaction);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1));
      break;
    }
    case kCommitRetaining: {
      CLIENT_FN(isc_commit_retaining);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1));
      break;
    }
    case kRollbackTransaction: {
      CLIENT_FN(isc_rollback_transaction);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1));
      break;
    }
    case kDsqlAllocStatement2: {
      CLIENT_FN(isc_dsql_alloc_statement2);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_db_handle*, 1), ARG(isc_stmt_handle*, 2));
      break;
    }
    case kDsqlPrepare: {
      CLIENT_FN(isc_dsql_prepare);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1), ARG(isc_stmt_handle*, 2),
                        USHORT(3), ARG(const ISC_SCHAR*, 4), USHORT(5), ARG(XSQLDA*, 6));
      break;
    }
    case kDsqlSqlInfo: {
      CLIENT_FN(isc_dsql_sql_info);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_stmt_handle*, 1), SHORT(2),
                        ARG(const ISC_SCHAR*, 3), SHORT(4), ARG(ISC_SCHAR*, 5));
      break;
    }
    case kDsqlDescribe: {
      CLIENT_FN(isc_dsql_describe);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_stmt_handle*, 1), USHORT(2), ARG(XSQLDA*, 3));
      break;
    }
    case kDsqlDescribeBind: {
      CLIENT_FN(isc_dsql_describe_bind);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_stmt_handle*, 1), USHORT(2), ARG(XSQLDA*, 3));
      break;
    }
    case kDsqlExecute: {
      CLIENT_FN(isc_dsql_execute);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_tr_handle*, 1), ARG(isc_stmt_handle*, 2),
                        USHORT(3), ARG(const XSQLDA*, 4));
      break;
    }
    case kDsqlExecuteImmediate: {
      CLIENT_FN(isc_dsql_execute_immediate);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_db_handle*, 1), ARG(isc_tr_handle*, 2),
                        USHORT(3), ARG(const ISC_SCHAR*, 4), USHORT(5), ARG(const XSQLDA*, 6));
      break;
    }
    case kDsqlFetch: {
      CLIENT_FN(isc_dsql_fetch);
      call->result =
          fn(ARG(ISC_STATUS*, 0), ARG(isc_stmt_handle*, 1), USHORT(2), ARG(const XSQLDA*, 3));
      break;
    }
    case kDsqlFreeStatement: {
      CLIENT_FN(isc_dsql_free_statement);
      call->result = fn(ARG(ISC_STATUS*, 0), ARG(isc_stmt_handle*, 1), USHORT(2));
      break;
    }
    case kSqlcode: {
      CLIENT_FN(isc_sqlcode);
      call->result = fn(ARG(const ISC_STATUS*, 0));
      break;
    }
    case kSqlInterprete: {
      CLIENT_FN(isc_sql_interprete);
      fn(SHORT(0), ARG(ISC_SCHAR*, 1), SHORT(2));
      break;
    }
    case kFbInterpret: {
      CLIENT_FN(fb_interpret);
      call->result =
          fn(ARG(ISC_SCHAR*, 0), (unsigned int)call->args[1], ARG(const ISC_STATUS**, 2));
      break;
    }
    case kVaxInteger: {
      CLIENT_FN(isc_vax_integer);
      call->result = fn(ARG(const ISC_SCHAR*, 0), SHORT(1));
      break;
    }
    case kGetClientVersion: {
      CLIENT_FN(isc_get_client_version);
      fn(ARG(ISC_SCHAR*, 0));
      break;
    }
    case kGetClientMajorVersion: {
      CLIENT_FN(isc_get_client_major_version);
      call->result = fn();
      break;
    }
    case kGetClientMinorVersion: {
      CLIENT_FN(isc_get_client_minor_version);
      call->result = fn();
      break;
    }
    default:
      abort();
  }
}

/* Each thread's own stack, and the call it is to run next. */
enum { kStackSize = 8 << 20 };
struct Fiber {
  ucontext_t caller;
  ucontext_t callee;
  char* stack;
  int code;
  struct BridgeCall* call;
};
static __thread struct Fiber t_fiber;

static void runOnFiber(void) {
  static locale_t utf8;
  if (utf8 == (locale_t)0) utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  const locale_t previous = utf8 != (locale_t)0 ? uselocale(utf8) : (locale_t)0;
  run(t_fiber.code, t_fiber.call);
  if (previous != (locale_t)0) uselocale(previous);
}

static NtStatus dispatch(int code, void* args) {
  struct Fiber* fiber = &t_fiber;
  if (fiber->stack == NULL) {
    const size_t page = 4096;
    char* memory = mmap(NULL, kStackSize + page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
      /* Wine's own stack is better than none. */
      run(code, args);
      return 0;
    }
    mprotect(memory, page, PROT_NONE);
    fiber->stack = memory + page;
  }
  fiber->code = code;
  fiber->call = args;
  getcontext(&fiber->callee);
  fiber->callee.uc_stack.ss_sp = fiber->stack;
  fiber->callee.uc_stack.ss_size = kStackSize;
  fiber->callee.uc_link = &fiber->caller;
  makecontext(&fiber->callee, runOnFiber, 0);
  swapcontext(&fiber->caller, &fiber->callee);
  return 0;
}

#define GATE(code)                         \
  static NtStatus gate##code(void* args) { \
    return dispatch(code, args);           \
  }
GATE(kBridgeOpen)
GATE(kBridgeRealPath)
GATE(kAttachDatabase)
GATE(kDetachDatabase)
GATE(kDatabaseInfo)
GATE(kStartMultiple)
GATE(kCommitTransaction)
GATE(kCommitRetaining)
GATE(kRollbackTransaction)
GATE(kDsqlAllocStatement2)
GATE(kDsqlPrepare)
GATE(kDsqlSqlInfo)
GATE(kDsqlDescribe)
GATE(kDsqlDescribeBind)
GATE(kDsqlExecute)
GATE(kDsqlExecuteImmediate)
GATE(kDsqlFetch)
GATE(kDsqlFreeStatement)
GATE(kSqlcode)
GATE(kSqlInterprete)
GATE(kFbInterpret)
GATE(kVaxInteger)
GATE(kGetClientVersion)
GATE(kGetClientMajorVersion)
GATE(kGetClientMinorVersion)

/* Wine finds this table by name; the PE half calls into it by index. */
__attribute__((visibility("default"))) const UnixEntry __wine_unix_call_funcs[kBridgeCallCount] = {
    gatekBridgeOpen,
    gatekBridgeRealPath,
    gatekAttachDatabase,
    gatekDetachDatabase,
    gatekDatabaseInfo,
    gatekStartMultiple,
    gatekCommitTransaction,
    gatekCommitRetaining,
    gatekRollbackTransaction,
    gatekDsqlAllocStatement2,
    gatekDsqlPrepare,
    gatekDsqlSqlInfo,
    gatekDsqlDescribe,
    gatekDsqlDescribeBind,
    gatekDsqlExecute,
    gatekDsqlExecuteImmediate,
    gatekDsqlFetch,
    gatekDsqlFreeStatement,
    gatekSqlcode,
    gatekSqlInterprete,
    gatekFbInterpret,
    gatekVaxInteger,
    gatekGetClientVersion,
    gatekGetClientMajorVersion,
    gatekGetClientMinorVersion,
};
