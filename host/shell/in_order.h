#pragma once
// Work handed to several threads that must still happen in the order it was handed out: each
// piece takes a turn when it arrives, and waits on its thread until the turns before it are done.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velltax::shell {

class InOrder {
 public:
  // The next turn, in the order of the calls (from one thread: the window's).
  uint64_t take_turn();

  // Waits until every earlier turn is done, runs `work`, then lets the next turn go.
  template <class Work>
  auto run(uint64_t turn, Work&& work) {
    struct Done {
      InOrder& order;
      ~Done() { order.finish(); }
    };
    wait_for(turn);
    Done done{*this};
    return work();
  }

 private:
  void wait_for(uint64_t turn);
  void finish();
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t next_turn_ = 0;  // guarded by mutex_
  uint64_t serving_ = 0;    // guarded by mutex_
};

}  // namespace velltax::shell
