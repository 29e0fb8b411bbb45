#include "shell/large_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>

namespace velltax::shell {
namespace {

TEST(LargeStack, TheWorkRunsOnAThreadWithAtLeast8MiB) {
  struct Seen {
    bool other_thread = false;
    std::size_t stack = 0;
    pthread_t caller = pthread_self();
  } seen;
  ASSERT_TRUE(run_on_large_stack(
      [](void* p) {
        auto* s = static_cast<Seen*>(p);
        s->other_thread = !pthread_equal(s->caller, pthread_self());
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &s->stack);
        pthread_attr_destroy(&attr);
      },
      &seen));
  EXPECT_TRUE(seen.other_thread);
  EXPECT_GE(seen.stack, 8u << 20);
}

}  // namespace
}  // namespace velltax::shell
