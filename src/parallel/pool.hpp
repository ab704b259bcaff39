#pragma once

// The process-wide data-parallel worker pool. It is created on first use with one worker per
// available core minus one, because the calling thread always takes part in its own jobs.
// Idle workers sleep on a condition variable. A child process created by fork() gets a fresh
// pool on its first parallel call; the parent's threads do not exist there.

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrano::parallel {

// Threads that work on a job: the workers plus the caller.
size_t thread_count();

// A non-owning reference to a callable, valid for the duration of one call.
class ChunkBody {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cv_t<F>, ChunkBody>)
  ChunkBody(F& f)  // NOLINT: implicit on purpose, only ever bound to a local lambda
      : object_(&f), call_([](void* o, size_t begin, size_t end) {
          (*static_cast<F*>(o))(begin, end);
        }) {}
  void operator()(size_t begin, size_t end) const { call_(object_, begin, end); }

 private:
  void* object_;
  void (*call_)(void*, size_t, size_t);
};

// Runs body(begin, end) over [0, count) in chunks of at most `grain` indices, on the pool and
// the calling thread, and returns when every started chunk has finished. After a chunk
// throws, no new chunk starts; the exception of the lowest failing chunk is rethrown.
// Safe to call from inside a chunk (the caller then runs what no worker picks up).
void run_chunks(size_t count, size_t grain, ChunkBody body);

// body(item, index) for every item of disjoint slices of `items`.
template <class T, class F>
void for_each(std::span<T> items, F&& body, size_t grain = 1) {
  auto chunk = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) body(items[i], i);
  };
  run_chunks(items.size(), grain, chunk);
}

// fn(begin, end) over [0, count) in chunks of `grain`: the index-range form of for_each.
template <class F>
void for_ranges(size_t count, size_t grain, F&& fn) {
  run_chunks(count, grain, fn);
}

// fn(i) for i in [0, count), results in index order. The first failure stops the work that
// has not started yet and is rethrown.
template <class F>
auto map_collect(size_t count, F&& fn) -> std::vector<std::invoke_result_t<F&, size_t>> {
  using R = std::invoke_result_t<F&, size_t>;
  std::vector<std::optional<R>> slots(count);
  auto chunk = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) slots[i].emplace(fn(i));
  };
  run_chunks(count, 1, chunk);
  std::vector<R> results;
  results.reserve(count);
  for (auto& slot : slots) results.push_back(std::move(*slot));
  return results;
}

}  // namespace veltrano::parallel
