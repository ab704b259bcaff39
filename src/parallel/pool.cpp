#include "parallel/pool.hpp"

#include "parallel/stop.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace veltrano::parallel {

namespace {

size_t available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<size_t>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

struct Job {
  Job(ChunkBody body, size_t count, size_t grain)
      : body(body), count(count), grain(grain), chunks((count + grain - 1) / grain),
        stop_request(current_stop_request()) {}

  ChunkBody body;
  size_t count, grain, chunks;
  const std::atomic<bool>* stop_request;  // the submitting thread's, passed on to every runner
  std::atomic<size_t> next_chunk{0};
  std::atomic<bool> failed{false};
  size_t active_workers = 0;  // guarded by the pool's mutex

  std::mutex error_mutex;
  size_t error_chunk = SIZE_MAX;
  std::exception_ptr error;

  // Claims and runs chunks until none is left, one has failed or the work is asked to stop.
  void execute() {
    const StopScope scope(stop_request);
    while (!failed.load(std::memory_order_relaxed)) {
      const size_t c = next_chunk.fetch_add(1, std::memory_order_relaxed);
      if (c >= chunks) return;
      const size_t begin = c * grain;
      try {
        checkpoint();
        body(begin, std::min(count, begin + grain));
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (c < error_chunk) {
          error_chunk = c;
          error = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
      }
    }
  }

  void rethrow_failure() {
    if (error) std::rethrow_exception(error);
  }
};

class Pool {
 public:
  explicit Pool(size_t workers) : owner_(getpid()), workers_(workers) {}

  pid_t owner() const { return owner_; }
  size_t workers() const { return workers_; }

  void run(Job& job) {
    if (workers_ == 0 || job.chunks <= 1) {
      job.execute();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      start_threads();
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    job.execute();
    std::unique_lock lock(mutex_);
    std::erase(jobs_, &job);
    // Workers inside the job finish the chunks they claimed; the job lives on our stack.
    left_.wait(lock, [&] { return job.active_workers == 0; });
  }

 private:
  void start_threads() {
    if (!threads_.empty()) return;
    // Workers block every signal so that the interpreter's handlers keep running on its
    // own threads; the mask is inherited at creation.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      Job* job = jobs_.front();
      ++job->active_workers;
      lock.unlock();
      job->execute();
      lock.lock();
      // Nothing is left to claim: stop offering the job to others.
      std::erase(jobs_, job);
      if (--job->active_workers == 0) left_.notify_all();
    }
  }

  const pid_t owner_;
  const size_t workers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued
  std::condition_variable left_;  // a worker left a job
  std::deque<Job*> jobs_;
  std::vector<std::thread> threads_;
};

std::atomic<Pool*> current_pool{nullptr};

// The pool of this process. A forked child inherits the parent's pointer but none of its
// threads, and possibly a mutex locked at the moment of the fork: it abandons that copy and
// builds its own. Pools are never destroyed (their threads run until the process ends).
Pool& pool() {
  Pool* p = current_pool.load(std::memory_order_acquire);
  const pid_t self = getpid();
  while (p == nullptr || p->owner() != self) {
    auto fresh = std::make_unique<Pool>(available_cores() - 1);
    if (current_pool.compare_exchange_strong(p, fresh.get(), std::memory_order_acq_rel)) {
      return *fresh.release();
    }
  }
  return *p;
}

}  // namespace

size_t thread_count() { return pool().workers() + 1; }

void run_chunks(size_t count, size_t grain, ChunkBody body) {
  if (count == 0) return;
  Job job(body, count, std::max<size_t>(grain, 1));
  pool().run(job);
  job.rethrow_failure();
}

}  // namespace veltrano::parallel
