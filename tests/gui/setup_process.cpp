// Starting and watching SETUP.exe.
#include "setup_process.h"

#include <cstdio>
#include <stdexcept>
#include <string>

SetupProcess::SetupProcess(const std::wstring& exePath, const std::wstring& workDir) {
    std::wstring commandLine = L"\"" + exePath + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcess under Wine failed once on a loaded machine and never
    // again in many runs. A start that fails is tried again and said on the
    // test's output, so such a rare failure shows without failing the run;
    // a SETUP.exe that cannot be started fails every attempt.
    DWORD error = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (::CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(),
                             &si, &pi)) {
            UniqueKernelHandle thread(pi.hThread);
            process_.Reset(pi.hProcess);
            pid_ = pi.dwProcessId;
            return;
        }
        error = ::GetLastError();
        std::fprintf(stderr, "starting SETUP.exe failed (error %lu, attempt %d of 3)\n", error, attempt);
        ::Sleep(200);
    }
    throw std::runtime_error("cannot start SETUP.exe (error " + std::to_string(error) + ")");
}

SetupProcess::~SetupProcess() {
    if (Running()) {
        ::TerminateProcess(process_.Get(), 99);
        ::WaitForSingleObject(process_.Get(), static_cast<DWORD>(kPatience.count()));
    }
}

void SetupProcess::Kill() {
    ::TerminateProcess(process_.Get(), 1);
    ::WaitForSingleObject(process_.Get(), static_cast<DWORD>(kPatience.count()));
}

bool SetupProcess::Running() const { return ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

bool SetupProcess::WaitForExit(std::chrono::milliseconds timeout) {
    return ::WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

DWORD SetupProcess::ExitCode() const {
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    return code;
}

bool MutexWatch::Open() {
    mutex_.Reset(::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"ZOR_SETUP"));
    return bool(mutex_);
}

bool MutexWatch::WasReleased() {
    if (!mutex_) return false;
    DWORD result = ::WaitForSingleObject(mutex_.Get(), 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ::ReleaseMutex(mutex_.Get());
    mutex_.Reset();
    return result == WAIT_OBJECT_0;
}
