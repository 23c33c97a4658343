// A started copy of SETUP.exe: its process id, its exit, and what it left of
// the single-instance mutex.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "ui_probe.h"
#include "win_handles.h"

class SetupProcess {
public:
    // Starts `exePath` with `workDir` as its current directory.
    SetupProcess(const std::wstring& exePath, const std::wstring& workDir);
    ~SetupProcess();  // ends the process if it is still running
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    DWORD Pid() const { return pid_; }
    bool Running() const;
    // Waits for the exit; false on timeout.
    bool WaitForExit(std::chrono::milliseconds timeout = kPatience);
    DWORD ExitCode() const;
    // Ends the process at once, as a crash or End task does, and waits
    // until it is gone.
    void Kill();

private:
    UniqueKernelHandle process_;
    DWORD pid_ = 0;
};

// A handle to SETUP's mutex "ZOR_SETUP", to see after SETUP has ended
// whether it released the mutex or ended owning it (abandoned). While the
// test holds it, the name exists: it is closed when the watch goes.
class MutexWatch {
public:
    MutexWatch() = default;
    MutexWatch(const MutexWatch&) = delete;
    MutexWatch& operator=(const MutexWatch&) = delete;

    bool Open();  // false when no process holds the mutex
    // After the holder has exited: true when it had released the mutex.
    // Closes the handle.
    bool WasReleased();

private:
    UniqueKernelHandle mutex_;
};
