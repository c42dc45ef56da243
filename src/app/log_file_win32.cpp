/*
 * Keeps the run log's files on Windows through the Win32 API, with each UTF-8 path widened for the
 * call. Every file is opened with read, write and delete sharing, so appends, rotation and reads
 * in other processes never refuse one another, and a Handle closes each one on every return.
 * Rotation locks one byte far beyond the data, so rotations exclude only each other, and it
 * renames only when the path still names the file it locked. Failures come back as false, empty
 * strings or the system's message.
 */
#include <windows.h>

#include <shlobj.h>

#include <cstdio>

#include "app/log_file.h"
#include "common/os_error.h"
#include "common/wide_text.h"

namespace netupdate::app::logfile {

namespace {

// Closes on every way out.
class Handle {
 public:
  // INVALID_HANDLE_VALUE, which CreateFileW returns on failure, and null are both treated as no
  // handle.
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(m_handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

 private:
  HANDLE m_handle;
};

// Delete sharing lets a rotation rename the file while other processes hold it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(common::widen(path).c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The system's own words, in the language Windows picks for the user.
std::string systemMessage(DWORD code) {
  const std::string text = common::osErrorText(code);
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

// Two handles are the same file when the volume serial and both halves of the file index match; if
// either query fails, they count as different.
bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

std::string userFolder() {
  wchar_t folder[MAX_PATH] = {};
  // Made when the profile has none yet, as Windows makes it at a first logon.
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                SHGFP_TYPE_CURRENT, folder)) ||
      folder[0] == L'\0') {
    return {};
  }
  return common::narrow(folder) + "\\netupdate";
}

bool makeFolder(const std::string& folder) {
  const int result = ::SHCreateDirectoryExW(nullptr, common::widen(folder).c_str(), nullptr);
  // An existing folder comes back as ERROR_ALREADY_EXISTS and a file in the way as
  // ERROR_FILE_EXISTS; the attribute check below tells the two apart.
  if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS)
    return false;
  const DWORD attributes = ::GetFileAttributesW(common::widen(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool append(const std::string& path, std::string_view bytes) {
  // Append access alone: every write goes to the end, whoever else writes.
  const Handle file(openFile(path, FILE_APPEND_DATA, OPEN_ALWAYS));
  if (!file.valid()) return false;
  DWORD written = 0;
  // Fails unless WriteFile reports every byte written.
  return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
         written == bytes.size();
}

void rotate(const std::string& path, const std::string& older, std::uint64_t limit) {
  const Handle held(openFile(path, GENERIC_READ, OPEN_EXISTING));
  if (!held.valid()) return;
  // A byte far past any log's end is the lock: appends are never held up,
  // only another rotation waits.
  OVERLAPPED at{};
  // OffsetHigh 0x40000000 with Offset 0 puts the locked byte at 2^62, beyond any size a log
  // reaches.
  at.OffsetHigh = 0x40000000;
  if (!::LockFileEx(held.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(held.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > limit) {
    // Opened with no access rights, only to learn which file the path names now; if another
    // rotation has already renamed it, this is a new file and is left alone.
    const Handle named(openFile(path, 0, OPEN_EXISTING));
    if (named.valid() && sameFile(held.get(), named.get())) {
      ::MoveFileExW(common::widen(path).c_str(), common::widen(older).c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    }
  }
  ::UnlockFileEx(held.get(), 0, 1, 0, &at);
}

std::string readTail(const std::string& path, std::size_t limit) {
  const Handle file(openFile(path, GENERIC_READ, OPEN_EXISTING));
  LARGE_INTEGER size{};
  if (!file.valid() || !::GetFileSizeEx(file.get(), &size)) return {};
  const auto whole = static_cast<std::uint64_t>(size.QuadPart);
  LARGE_INTEGER from{};
  // E.g. a 100-byte file with limit 30 is read from byte 70; a file under the limit is read from
  // byte 0.
  from.QuadPart = static_cast<LONGLONG>(whole > limit ? whole - limit : 0);
  if (!::SetFilePointerEx(file.get(), from, nullptr, FILE_BEGIN)) return {};
  std::string text;
  char block[65536];
  while (text.size() < limit) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), block, sizeof block, &got, nullptr) || got == 0) break;
    text.append(block, got);
  }
  // Appends made meanwhile may push the last block past limit; the surplus is cut off.
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string whyNotAppendable(const std::string& path) {
  const Handle file(openFile(path, FILE_APPEND_DATA, OPEN_EXISTING));
  return file.valid() ? std::string() : systemMessage(::GetLastError());
}

std::string whyNoFileIn(const std::string& folder) {
  const std::string probe =
      folder + "\\.netupdate-check-" + std::to_string(::GetCurrentProcessId());
  // CREATE_NEW fails if the probe already exists, and delete-on-close removes it when the handle
  // closes, so nothing is left behind.
  const HANDLE file =
      ::CreateFileW(common::widen(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemMessage(::GetLastError());
  ::CloseHandle(file);
  return {};
}

std::string localTime() {
  FILETIME utc{};
  FILETIME local{};
  SYSTEMTIME parts{};
  ::GetSystemTimeAsFileTime(&utc);
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &parts)) {
    return "0000-00-00T00:00:00+00:00";
  }
  const auto ticks = [](const FILETIME& time) {
    return static_cast<long long>(static_cast<unsigned long long>(time.dwHighDateTime) << 32 |
                                  time.dwLowDateTime);
  };
  // File times count 100 ns; the two differ by the zone's whole minutes.
  const long long offset = (ticks(local) - ticks(utc)) / 600000000LL;
  // E.g. UTC+1: local minus UTC is 36,000,000,000 ticks, which is 60 minutes, printed as +01:00.
  const long long minutes = offset < 0 ? -offset : offset;
  char text[40];
  const auto number = [](WORD value) { return static_cast<unsigned>(value); };
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld",
                number(parts.wYear), number(parts.wMonth), number(parts.wDay), number(parts.wHour),
                number(parts.wMinute), number(parts.wSecond), offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

unsigned long processId() {
  return ::GetCurrentProcessId();
}

const char* lineEnd() {
  return "\r\n";
}

}  // namespace netupdate::app::logfile
