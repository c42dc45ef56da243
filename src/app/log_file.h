#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the run log reaches its file, the one thing of it each platform does
// its own way. One implementation file per platform; CMake picks it. Paths
// are UTF-8. Nothing here throws: a record that can't be kept must never
// stop the run it records.
namespace netupdate::app::logfile {

// The user's own folder for netupdate's records: %LOCALAPPDATA%\netupdate on
// Windows, $XDG_STATE_HOME/netupdate elsewhere (~/.local/state/netupdate
// when that is unset or not absolute). Empty when the system names none.
std::string userFolder();

// Creates the folder with its missing parents; true when it is a folder.
bool makeFolder(const std::string& folder);

// Appends the bytes to the file, creating it when missing, in one write to
// its end, so the lines of two processes appending at once never mix and a
// process killed afterwards has left them whole. False when not all of them
// were written.
bool append(const std::string& path, std::string_view bytes);

// When the file is larger than `limit`, renames it to `older`, replacing
// that. Of two processes that find it too large at once, the second finds
// the file under its name already a new one and leaves it.
void rotate(const std::string& path, const std::string& older, std::uint64_t limit);

// The file's last `limit` bytes, or all of it when it is smaller; empty when
// it can't be read.
std::string readTail(const std::string& path, std::size_t limit);

// Why the file could not be opened for appending, empty when it could; it is
// neither created nor written.
std::string whyNotAppendable(const std::string& path);

// Why no file can be created in the folder, empty when one can: one is
// created and removed to find out.
std::string whyNoFileIn(const std::string& folder);

// The local time now, in ISO 8601 with its offset: 2026-03-01T09:15:02+01:00.
std::string localTime();

unsigned long processId();

// What ends a line in a file the platform's own editor reads.
const char* lineEnd();

}  // namespace netupdate::app::logfile
