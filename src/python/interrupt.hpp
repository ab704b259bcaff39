#pragma once

#include "python/pyref.hpp"

#include "parallel/stop.hpp"

#include <csignal>
#include <optional>

namespace veltrano::py {

// Lets Ctrl-C stop a long call. Only the main thread of the main interpreter handles signals,
// so only there does a watch do anything: while it lives, a SIGINT still reaches Python's own
// handler and also asks the call's work to stop at its next checkpoint. Create and destroy it
// with the interpreter lock held.
class SigintWatch {
 public:
  SigintWatch();
  ~SigintWatch();
  SigintWatch(const SigintWatch&) = delete;
  SigintWatch& operator=(const SigintWatch&) = delete;

  // After the work stopped: runs the interpreter's signal handlers now and throws PyError with
  // the exception one raised (KeyboardInterrupt by default); if none raised, the watch is armed
  // again for another attempt. Needs the interpreter lock.
  void handle_interruption();

 private:
  bool installed_ = false;
  bool handlers_ran_ = false;
  struct sigaction previous_ {};
  std::optional<parallel::StopScope> scope_;
};

// Runs `work`; when Ctrl-C stops it, the interpreter's handlers decide: their exception ends
// the call, and if they raise nothing the work starts over, as an interrupted system call is
// retried. `work` must therefore leave nothing half-done behind when it throws.
template <class F>
decltype(auto) interruptible(F&& work) {
  SigintWatch watch;
  for (;;) {
    try {
      return work();
    } catch (const parallel::Interrupted&) {
    }
    watch.handle_interruption();
  }
}

}  // namespace veltrano::py
