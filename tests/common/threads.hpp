// Test helper: run one body on several threads that all begin at the same moment.
#pragma once

#include <latch>
#include <thread>
#include <vector>

namespace pipette::testing {

// Starts `body(i)` for i in [0, threads) on as many threads, released together once all have
// started, and joins them.
template <class Body>
void onThreadsAtOnce(int threads, Body body) {
  std::latch start(threads);
  std::vector<std::thread> running;
  running.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    running.emplace_back([&start, &body, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (std::thread& thread : running) thread.join();
}

}  // namespace pipette::testing
