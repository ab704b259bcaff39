/*
 * Keeps a per-thread pointer to the stop flag of the work in progress. StopScope installs a flag
 * and restores the outer one when it ends, so scopes nest; checkpoint polls the installed flag.
 */
#include "parallel/stop.hpp"

namespace veltrano::parallel {

namespace {

thread_local const std::atomic<bool>* stop_request = nullptr;

}  // namespace

StopScope::StopScope(const std::atomic<bool>* request) noexcept : previous_(stop_request) {
  stop_request = request;
}

StopScope::~StopScope() { stop_request = previous_; }

const std::atomic<bool>* current_stop_request() noexcept { return stop_request; }

void checkpoint() {
  if (stop_request != nullptr && stop_request->load(std::memory_order_relaxed)) {
    throw Interrupted{};
  }
}

}  // namespace veltrano::parallel
