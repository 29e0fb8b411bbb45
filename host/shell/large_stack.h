#pragma once
// A thread of known stack size for start-up work: the main thread's stack is whatever the
// environment's limit (ulimit -s) gives, and start-up must not depend on that, nor crash on a
// small one; a thread that cannot be had at all is a plain start-up failure instead.

namespace velltax::shell {

// Runs `work` on a new thread with an 8 MiB stack and waits for it.
// False when the thread cannot be started.
bool run_on_large_stack(void (*work)(void*), void* data);

}  // namespace velltax::shell
