#include "shell/large_stack.h"

#include <pthread.h>

namespace velltax::shell {

bool run_on_large_stack(void (*work)(void*), void* data) {
  struct Call {
    void (*work)(void*);
    void* data;
  } call{work, data};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool started = pthread_attr_setstacksize(&attr, 8u << 20) == 0;
  pthread_t thread;
  started = started && pthread_create(
                           &thread, &attr,
                           [](void* p) -> void* {
                             auto* c = static_cast<Call*>(p);
                             c->work(c->data);
                             return nullptr;
                           },
                           &call) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace velltax::shell
