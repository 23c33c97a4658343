// Interrupted runs leave no unfinished output. On SIGINT, SIGTERM or SIGHUP
// (POSIX), or Ctrl-C, Ctrl-Break, closing the console, logging off or
// shutting down (Windows), the handler removes every temporary file
// registered here, writes one line to the error output (that the unfinished
// output was removed, or that none was being written) and ends the process
// with kInterruptedExit. An output's target is only ever replaced by a
// rename of a complete temporary file, so it stays as it was.
//
// The handler does only what a signal handler may: the paths wait in static
// buffers, ready for unlink() (DeleteFileW), and the process ends with
// _exit() (TerminateProcess). Registering and unregistering happen on the
// thread that writes the outputs.
#pragma once

#include <string>

inline constexpr int kInterruptedExit = 130;

// Installs the handlers; the packer's main() calls it once.
void InstallInterruptHandlers();

// Registers a temporary file to remove on an interrupt. Returns its slot,
// or -1 when the path does not fit or every slot is taken (then the file is
// left to the next run's clean-up of stale temporary files).
int RegisterTempFile(const std::string& path);
// Forgets a slot (before the file is renamed or removed); -1 is ignored.
void UnregisterTempFile(int slot);

// Whether the error output ends in a line without its line break (a
// progress line): the handler then ends that line before writing its own.
void SetErrorLineOpen(bool open);

// Holds the handler off while it lives: the error output's line and what
// SetErrorLineOpen says of it change under a hold, so that the handler never
// sees the one without the other (a line ended twice, or its message glued
// to a progress line). An interrupt that comes meanwhile is handled when the
// hold ends. Made on the thread that writes the error output, never nested.
class InterruptHold {
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;
};
