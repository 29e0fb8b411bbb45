#include "shell/in_order.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velltax::shell {
namespace {

// Saves handed out one after another run in that order, whichever thread gets going first, and a
// save that fails lets the next one go.
TEST(InOrder, RunsTheWorkInTheOrderTheTurnsWereTaken) {
  InOrder order;
  std::vector<uint64_t> turns;
  for (int i = 0; i < 8; ++i) turns.push_back(order.take_turn());
  std::mutex m;
  std::string ran;
  std::vector<std::thread> threads;
  // Started last turn first.
  for (int i = 7; i >= 0; --i) {
    threads.emplace_back([&, i] {
      try {
        order.run(turns[i], [&] {
          std::lock_guard lock(m);
          ran += std::to_string(i);
          if (i == 3) throw std::runtime_error("a failed save");
        });
      } catch (const std::runtime_error&) {
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, "01234567");
}

}  // namespace
}  // namespace velltax::shell
