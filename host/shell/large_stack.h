#pragma once
// A thread for work that needs more stack than a thread's default.

namespace velltax::shell {

// Runs `work` on a new thread with an 8 MiB stack and waits for it.
// False when the thread cannot be started.
bool run_on_large_stack(void (*work)(void*), void* data);

}  // namespace velltax::shell
