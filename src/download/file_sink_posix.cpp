/*
 * Implements FileSink with a POSIX file descriptor held in m_handle, where -1 marks a sink that is
 * closed or moved from. create and createNew differ only in O_TRUNC versus O_EXCL, and every error
 * message names the file through fullPath. Moves hand the descriptor over and leave -1 behind, so
 * only one object ever closes it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/error.h"
#include "common/os_error.h"
#include "download/file_sink.h"

namespace netupdate::download {

namespace {

int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

FileSink FileSink::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw common::Error(cannotCreateFileMessage(path, errno));
  return FileSink(fd);
}

std::optional<FileSink> FileSink::createNew(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // O_EXCL makes open fail with EEXIST when the name already exists, so that file is left
  // untouched and reported as none; any other errno still throws.
  if (fd < 0 && errno == EEXIST) return std::nullopt;
  if (fd < 0) throw common::Error(cannotCreateFileMessage(path, errno));
  return FileSink(fd);
}

void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return;
  throw common::Error("Cannot delete file \"" + fullPath(path) + "\". " +
                      common::osErrorText(static_cast<std::uint32_t>(errno)));
}

FileSink::FileSink(FileSink&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

FileSink& FileSink::operator=(FileSink&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other's is taken, so it does not leak.
    closeQuietly();
    m_handle = std::exchange(other.m_handle, -1);
  }
  return *this;
}

FileSink::~FileSink() {
  closeQuietly();
}

void FileSink::closeQuietly() noexcept {
  if (m_handle != -1) ::close(descriptor(std::exchange(m_handle, -1)));
}

void FileSink::write(const char* data, std::size_t size) {
  // Closed or moved from: no call was made, so errno says nothing about it.
  if (m_handle == -1) throw common::Error("Stream write error");
  // A write may store fewer bytes than asked, so the loop moves past what was written until
  // nothing is left, and a call interrupted by a signal is simply retried.
  while (size > 0) {
    const ssize_t written = ::write(descriptor(m_handle), data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw common::Error("Stream write error");
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void FileSink::close() {
  if (m_handle == -1) return;
  // A failed close can mean the data never reached the disk (NFS, quotas), so it is reported.
  if (::close(descriptor(std::exchange(m_handle, -1))) != 0 && errno != EINTR) {
    throw common::Error("Stream write error");
  }
}

// Not normalised: the user sees the name as given, after the working directory.
std::string fullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string directory(4096, '\0');
  // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles (4096, 8192, ...)
  // until the directory fits; any other failure returns the path as given.
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return path;
    directory.resize(directory.size() * 2);
  }
  directory.resize(std::strlen(directory.c_str()));
  // With working directory "/home/u" and path "a/b" the result is "/home/u/a/b"; with "/" no
  // second slash is added.
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory + path;
}

std::string cannotCreateFileMessage(const std::string& path, int systemError) {
  return "Cannot create file \"" + fullPath(path) + "\". " +
         common::osErrorText(static_cast<std::uint32_t>(systemError));
}

}  // namespace netupdate::download
