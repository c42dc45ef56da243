/*
 * Implements FileSink on Windows, keeping the HANDLE from CreateFileW in m_handle as an integer,
 * with -1 for closed or moved from. create and createNew open through one helper and differ only
 * in the creation disposition. Paths are widened for the wide-character calls, and fullPath
 * narrows its result back.
 */
#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/error.h"
#include "common/os_error.h"
#include "common/wide_text.h"
#include "download/file_sink.h"

namespace netupdate::download {

namespace {

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The file is shared for reading and writing, so other programs can open it while it is being
// written.
HANDLE openPageFile(const std::string& path, DWORD disposition) {
  return ::CreateFileW(common::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

FileSink FileSink::create(const std::string& path) {
  const HANDLE file = openPageFile(path, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    throw common::Error(cannotCreateFileMessage(path, static_cast<int>(::GetLastError())));
  }
  return FileSink(reinterpret_cast<std::intptr_t>(file));
}

std::optional<FileSink> FileSink::createNew(const std::string& path) {
  const HANDLE file = openPageFile(path, CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // CREATE_NEW fails when the name exists; either error code is taken as that case and yields
    // none, while any other error throws.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    throw common::Error(cannotCreateFileMessage(path, static_cast<int>(error)));
  }
  return FileSink(reinterpret_cast<std::intptr_t>(file));
}

void removeFile(const std::string& path) {
  if (::DeleteFileW(common::widen(path).c_str())) return;
  throw common::Error("Cannot delete file \"" + fullPath(path) + "\". " +
                      common::osErrorText(::GetLastError()));
}

FileSink::FileSink(FileSink&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

FileSink& FileSink::operator=(FileSink&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    m_handle = std::exchange(other.m_handle, -1);
  }
  return *this;
}

FileSink::~FileSink() {
  closeQuietly();
}

void FileSink::closeQuietly() noexcept {
  if (m_handle != -1) ::CloseHandle(handleOf(std::exchange(m_handle, -1)));
}

void FileSink::write(const char* data, std::size_t size) {
  if (m_handle == -1) throw common::Error("Stream write error");
  while (size > 0) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so a size above MAXDWORD goes out in pieces, and the loop
    // advances only by the bytes actually written.
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (!::WriteFile(handleOf(m_handle), data, piece, &written, nullptr)) {
      throw common::Error("Stream write error");
    }
    data += written;
    size -= written;
  }
}

void FileSink::close() {
  if (m_handle == -1) return;
  // The handle is set to -1 before CloseHandle runs, so even a failed close leaves the sink closed
  // and the destructor does not close it again.
  if (!::CloseHandle(handleOf(std::exchange(m_handle, -1)))) {
    throw common::Error("Stream write error");
  }
}

std::string fullPath(const std::string& path) {
  const std::wstring wide = common::widen(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    // GetFullPathNameW returns the length without the terminator when the result fits, or the size
    // needed including it when it does not. A 300-character result in the 260-slot buffer returns
    // 301; the buffer grows to 301, and the next call returns 300, which fits and is kept.
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return common::narrow(full);
    }
    full.resize(length);
  }
}

std::string cannotCreateFileMessage(const std::string& path, int systemError) {
  return "Cannot create file \"" + fullPath(path) + "\". " +
         common::osErrorText(static_cast<std::uint32_t>(systemError));
}

}  // namespace netupdate::download
