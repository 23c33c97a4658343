// The benchmarks' measured child process: work run in a fork, timed from
// the fork to its end, with the processor time and peak memory the kernel
// counted for it (and its children), so each figure is the work's own.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

struct ChildRun {
    bool ok = false;  // the child exited with status 0
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time
    long peakKib = 0;
};

// Runs `work` in a child process, which exits with status 0 after it
// returns (work may exit or exec itself).
inline ChildRun RunInChild(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    ChildRun run;
    // The child starts with this process's resident pages, which its peak
    // counts: give the heap's free memory back first, so that what an earlier
    // measurement left behind is not counted again.
    malloc_trim(0);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    if (child < 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKib = usage.ru_maxrss;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}
