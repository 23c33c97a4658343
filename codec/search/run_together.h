// Two independent pieces of work on two cores.
#pragma once

#include <functional>

// Runs `helper` on a thread of its own while `main` runs on the calling
// thread, and returns when both are done. When main is done first and
// `waiting` is given, the calling thread calls it about every tenth of a
// second until the helper is done (to tell how far the helper has come). An
// exception from either piece of work is raised here once both have ended
// (main's first). Where the standard library has no threads, runs helper and
// then main.
void RunTogether(const std::function<void()>& helper, const std::function<void()>& main,
                 const std::function<void()>& waiting = {});
