/*
 * Keeps the run log's files on POSIX systems with raw system calls. Each function opens its own
 * descriptor, which a Descriptor closes on every return, so calls share no state. Appends rely on
 * O_APPEND and one write; rotation locks the file it opened with flock and renames it only if the
 * name still leads to that file. Failures come back as false, empty strings or the OS error text,
 * never as exceptions.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/log_file.h"
#include "common/os_error.h"

namespace netupdate::app::logfile {

namespace {

// Closes on every way out.
class Descriptor {
 public:
  // Takes ownership of fd; a negative value, which open returns on failure, is held but never
  // closed.
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

}  // namespace

std::string userFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (absolute(state)) return std::string(state) + "/netupdate";
  const char* home = std::getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.local/state/netupdate";
  return {};
}

bool makeFolder(const std::string& folder) {
  // Private, as the base directory for such state is to be made.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST also comes back for a file in the way, so this final stat decides whether a folder
  // stands at the path.
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool append(const std::string& path, std::string_view bytes) {
  // The user's own record: database paths and user names are in it.
  const Descriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (file.get() < 0) return false;
  ssize_t written = -1;
  do {
    written = ::write(file.get(), bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  // A short write counts as failure and is not retried, since a second write could land after
  // another process's line.
  return written == static_cast<ssize_t>(bytes.size());
}

void rotate(const std::string& path, const std::string& older, std::uint64_t limit) {
  const Descriptor held(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (held.get() < 0) return;
  // Appends go on meanwhile; only another rotation waits.
  if (::flock(held.get(), LOCK_EX) != 0) return;
  struct stat heldInfo {};
  struct stat namedInfo {};
  if (::fstat(held.get(), &heldInfo) != 0 || static_cast<std::uint64_t>(heldInfo.st_size) <= limit)
    return;
  // Another process may have renamed the file while this one waited: if the name now leads to a
  // different inode, the held file is the old one and the new file is left alone.
  if (::stat(path.c_str(), &namedInfo) != 0 || namedInfo.st_dev != heldInfo.st_dev ||
      namedInfo.st_ino != heldInfo.st_ino) {
    return;
  }
  ::rename(path.c_str(), older.c_str());
}

std::string readTail(const std::string& path, std::size_t limit) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // E.g. a 100-byte file with limit 30 is read from byte 70; a file under the limit is read from
  // byte 0.
  const std::uint64_t from = size > limit ? size - limit : 0;
  if (::lseek(file.get(), static_cast<off_t>(from), SEEK_SET) < 0) return {};
  std::string text;
  char block[65536];
  // A file that grows meanwhile can make the reads pass limit; the resize below cuts off the
  // surplus.
  while (text.size() < limit) {
    const ssize_t got = ::read(file.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string whyNotAppendable(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  return file.get() < 0 ? common::osErrorText(static_cast<std::uint32_t>(errno)) : std::string();
}

std::string whyNoFileIn(const std::string& folder) {
  const std::string probe = folder + "/.netupdate-check-" + std::to_string(::getpid());
  const Descriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.get() < 0) return common::osErrorText(static_cast<std::uint32_t>(errno));
  ::unlink(probe.c_str());
  return {};
}

std::string localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return "0000-00-00T00:00:00+00:00";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is in seconds east of UTC: 3600 gives 60 minutes, printed +01:00; -19800 gives -330,
  // printed -05:30.
  const long offset = local.tm_gmtoff / 60;
  const long minutes = offset < 0 ? -offset : offset;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return std::string(text) + zone;
}

unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}

const char* lineEnd() {
  return "\n";
}

}  // namespace netupdate::app::logfile
