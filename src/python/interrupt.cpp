#include "python/interrupt.hpp"

#include <atomic>
#include <unistd.h>

namespace veltrano::py {

namespace {

// Set by the SIGINT handler below; the stop request of the main thread's watched call.
std::atomic<bool> sigint_received{false};
// The handler ours passes every SIGINT on to: the one it replaced (Python's own).
std::atomic<void (*)(int)> chained_handler{nullptr};
// Whether a watch is installed; only the main thread reads or writes it.
bool watching = false;

void on_sigint(int signal) {
  sigint_received.store(true, std::memory_order_relaxed);
  chained_handler.load(std::memory_order_relaxed)(signal);
}

// Default and ignored SIGINT are left alone, as are handlers we do not know how to chain.
bool chainable(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler != SIG_DFL &&
         action.sa_handler != SIG_IGN;
}

bool handles_signals() {
  // CPython runs signal handlers only in the main interpreter, on the main thread, which on
  // Linux is the thread whose id is the process id (also in a child made by fork()).
  return PyInterpreterState_Get() == PyInterpreterState_Main() && gettid() == getpid();
}

}  // namespace

SigintWatch::SigintWatch() {
  if (watching || !handles_signals()) return;
  if (chained_handler.load(std::memory_order_relaxed) == nullptr) {
    // Ours must never run without a handler to chain to.
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || !chainable(current)) return;
    chained_handler.store(current.sa_handler, std::memory_order_relaxed);
  }
  struct sigaction ours {};
  ours.sa_handler = on_sigint;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_ONSTACK;  // as Python installs its own
  sigint_received.store(false, std::memory_order_relaxed);
  // Python's handler is the same function from call to call, so a SIGINT that arrives before
  // the chained handler is updated below still reaches it.
  if (sigaction(SIGINT, &ours, &previous_) != 0) return;
  if (!chainable(previous_)) {
    sigaction(SIGINT, &previous_, nullptr);
    return;
  }
  chained_handler.store(previous_.sa_handler, std::memory_order_relaxed);
  installed_ = watching = true;
  scope_.emplace(&sigint_received);
}

SigintWatch::~SigintWatch() {
  if (!installed_) return;
  scope_.reset();
  // A Python handler run by handle_interruption may have installed another disposition: keep it.
  struct sigaction current {};
  if (!handlers_ran_ || (sigaction(SIGINT, nullptr, &current) == 0 &&
                         current.sa_handler == on_sigint)) {
    sigaction(SIGINT, &previous_, nullptr);
  }
  watching = false;
}

void SigintWatch::handle_interruption() {
  handlers_ran_ = true;
  if (PyErr_CheckSignals() < 0) throw PyError{};
  sigint_received.store(false, std::memory_order_relaxed);
}

}  // namespace veltrano::py
