/* What the two halves of the Wine client bridge share: the number of each
 * call through Wine's call gate and the block its arguments travel in. Both
 * halves run in one process with one bitness, so pointers and handles pass
 * as they are; integers are widened to the pointer's width and narrowed back
 * to the parameter's own type by the Unix half. Plain C: the Unix half is
 * built by the host's C compiler. */
#ifndef NETUPDATE_FBCLIENT_BRIDGE_CALLS_H
#define NETUPDATE_FBCLIENT_BRIDGE_CALLS_H

#include <stdint.h>

enum BridgeCallCode {
  kBridgeOpen,     /* loads libfbclient; result 0 when it loaded */
  kBridgeRealPath, /* (path, buffer, size): path without symbolic links; result 0 when done */
  kAttachDatabase,
  kDetachDatabase,
  kDatabaseInfo,
  kStartMultiple,
  kCommitTransaction,
  kCommitRetaining,
  kRollbackTransaction,
  kDsqlAllocStatement2,
  kDsqlPrepare,
  kDsqlSqlInfo,
  kDsqlDescribe,
  kDsqlDescribeBind,
  kDsqlExecute,
  kDsqlExecuteImmediate,
  kDsqlFetch,
  kDsqlFreeStatement,
  kSqlcode,
  kSqlInterprete,
  kFbInterpret,
  kVaxInteger,
  kGetClientVersion,
  kGetClientMajorVersion,
  kGetClientMinorVersion,
  kBridgeCallCount
};

#define kBridgeMaxArgs 7

struct BridgeCall {
  uintptr_t args[kBridgeMaxArgs];
  intptr_t result;
};

#endif
