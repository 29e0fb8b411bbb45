#include "shell/in_order.h"

namespace velltax::shell {

uint64_t InOrder::take_turn() {
  std::lock_guard lock(mutex_);
  return next_turn_++;
}

void InOrder::wait_for(uint64_t turn) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return serving_ == turn; });
}

void InOrder::finish() {
  {
    std::lock_guard lock(mutex_);
    serving_++;
  }
  changed_.notify_all();
}

}  // namespace velltax::shell
