/*
 * Checks the shared thread pool and its stop requests only through the public calls for_each,
 * map_collect, for_ranges, thread_count, checkpoint and StopScope. Each test runs work whose
 * visible effects (counters, result vectors, thrown exceptions) prove one property. The properties
 * are: every index is visited once, results keep index order, and the first exception reaches the
 * caller with the remaining work cut short. Nested jobs and concurrent callers both finish, and a
 * stop request installed on one thread reaches that thread's jobs and their nested jobs but no
 * other caller's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>

#include "parallel/pool.hpp"
#include "parallel/stop.hpp"

using namespace veltrano;

TEST(Pool, ForEachVisitsEverySliceOnce) {
  std::vector<int> hits(10'000, 0);
  // Each of the 10,000 counters must end at exactly 1: an index visited twice would read 2 and a
  // skipped one 0.
  parallel::for_each(std::span(hits), [](int& h, size_t) { ++h; }, 7);
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
}

TEST(Pool, MapCollectKeepsIndexOrder) {
  const auto squares = parallel::map_collect(1000, [](size_t i) { return i * i; });
  ASSERT_EQ(squares.size(), 1000u);
  for (size_t i = 0; i < squares.size(); ++i) EXPECT_EQ(squares[i], i * i);
}

TEST(Pool, MapCollectRethrowsAndStopsEarly) {
  std::atomic<size_t> ran{0};
  try {
    parallel::map_collect(100'000, [&](size_t i) {
      ++ran;
      if (i == 3) throw std::runtime_error("item 3");
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      return i;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "item 3");
  }
  // Running all 100,000 items, each sleeping 20 µs, would be needed only if the failure at item 3
  // did not end the job, so a smaller count proves the remaining items were abandoned.
  EXPECT_LT(ran.load(), 100'000u);
}

TEST(Pool, NestedJobsFinish) {
  std::atomic<size_t> total{0};
  // The outer job has 8 items and each starts a nested job over 100 items whose chunks add their
  // lengths, so the total is 8 × 100 = 800 only if every nested job finishes, even one started on
  // a pool worker.
  parallel::for_ranges(8, 1, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      parallel::for_ranges(100, 3, [&](size_t b, size_t e) { total += e - b; });
    }
  });
  EXPECT_EQ(total.load(), 800u);
}

TEST(Pool, ConcurrentCallersShareThePool) {
  std::vector<std::thread> callers;
  std::atomic<size_t> sum{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      const auto v = parallel::map_collect(500, [](size_t i) { return i; });
      sum += std::accumulate(v.begin(), v.end(), size_t{0});
    });
  }
  for (auto& c : callers) c.join();
  // Each of the 4 threads sums 0..499, which is 499 × 500 / 2 = 124,750, so the expected total is
  // 499,000.
  EXPECT_EQ(sum.load(), 4u * (499u * 500u / 2));
}

TEST(Pool, EmptyRangeRunsNothing) {
  bool ran = false;
  parallel::for_ranges(0, 1, [&](size_t, size_t) { ran = true; });
  EXPECT_FALSE(ran);
  // An empty range must not call the body even once, and the pool still reports at least one
  // thread.
  EXPECT_GE(parallel::thread_count(), 1u);
}

TEST(Stop, RequestStopsEveryThreadOfTheJobAndNestedJobs) {
  std::atomic<bool> stop{false};
  // The scope makes &stop this thread's stop request while it lives; the 50th chunk sets the flag
  // and the outer call must then throw Interrupted.
  const parallel::StopScope scope(&stop);
  std::atomic<size_t> started{0}, nested_checks{0};
  EXPECT_THROW(parallel::for_ranges(100'000, 1, [&](size_t, size_t) {
    if (++started == 50) stop = true;
    // A job started from inside a chunk, possibly on a worker, carries the same request.
    parallel::for_ranges(2, 1, [&](size_t, size_t) {
      ++nested_checks;
      parallel::checkpoint();
    });
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }), parallel::Interrupted);
  EXPECT_GE(started.load(), 50u);
  // Chunks already running when the flag flips may start a few more, so the bound allows up to 4
  // extra starts per pool thread.
  EXPECT_LT(started.load(), 50u + 4 * parallel::thread_count());
  // Each nested item counts itself before its checkpoint, so 98 is 49 chunks × 2 nested items.
  EXPECT_GE(nested_checks.load(), 98u);
}

TEST(Stop, OnlyTheRequestingCallerStops) {
  // The flag is set before any work starts, so any job that sees it stops at once.
  std::atomic<bool> stop{true};
  std::atomic<size_t> other_sum{0};
  std::thread other([&] {
    // No scope on this thread: another caller's request does not reach its work.
    const auto v = parallel::map_collect(2000, [](size_t i) {
      parallel::checkpoint();
      return i;
    });
    other_sum = std::accumulate(v.begin(), v.end(), size_t{0});
  });
  {
    const parallel::StopScope scope(&stop);
    EXPECT_THROW(parallel::map_collect(2000, [](size_t i) { return i; }), parallel::Interrupted);
    EXPECT_THROW(parallel::checkpoint(), parallel::Interrupted);
  }
  other.join();
  // 1999 × 2000 / 2 = 1,999,000 is the sum of 0..1999, reached only if no item of the other
  // thread's job was interrupted.
  EXPECT_EQ(other_sum.load(), 1999u * 2000u / 2);
  EXPECT_NO_THROW(parallel::checkpoint());
  // Once the scope ends, checkpoint no longer throws and the thread has no stop request left.
  EXPECT_EQ(parallel::current_stop_request(), nullptr);
}
