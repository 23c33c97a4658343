// The platform's side of the file layer (file_system_posix.cpp,
// file_system_win.cpp), under the parts written once in file_system.cpp:
// an output's temporary file made, written back, flushed, closed, renamed
// over its target or removed. Each call that can fail returns 0 or the
// system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os_file.h"

// The running process's id, as temporary file names carry it.
std::uint64_t CurrentProcessId();

// The file an output replaces: on POSIX a link is written through, so its
// target; on Windows the path itself.
std::string OutputTarget(const std::string& path);

// Where the last name of a path starts, after its last separator.
std::size_t NameStart(const std::string& path);

// Removes the temporary files of `target` that killed runs left behind
// (temp_name.h), those no live packer holds.
void RemoveStaleTemps(const std::string& target);

// Creates the temporary file `temp` new, held as its writer's, with the
// permissions of `target` where it exists. Invalid on failure, with
// `error` the system's reason.
UniqueOsFile CreateTempFile(const std::string& temp, const std::string& target, std::uint32_t& error);

// Starts writing `count` bytes at `at` back to the disk where the system
// offers it, so that the flush finds little left to wait for; a failure is
// the flush's to find.
void StartWriteBack(std::intptr_t file, std::uint64_t at, std::size_t count);

std::uint32_t FlushToDisk(std::intptr_t file);
// Closes the file, whatever the result.
std::uint32_t CloseFile(std::intptr_t file);
// Renames `from` over `to`, replacing it.
std::uint32_t RenameOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
