#pragma once

// Stopping a call's work before it is done. The thread that starts the work may give it a stop
// request; every job it hands to the pool carries the request to the threads that run the job,
// which start no further chunk once it is set. Long loops inside one piece of work call
// checkpoint() between their own steps.

#include <atomic>
#include <exception>

namespace veltrano::parallel {

// Thrown by checkpoint() when the work running on this thread was asked to stop.
struct Interrupted : std::exception {
  const char* what() const noexcept override { return "the work was asked to stop"; }
};

// Makes `request` the stop request of the work this thread runs while the scope lives.
// A null request means the work cannot be stopped.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* request) noexcept;
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// The stop request in force on this thread, or null.
const std::atomic<bool>* current_stop_request() noexcept;

// Throws Interrupted when the work running on this thread was asked to stop.
void checkpoint();

}  // namespace veltrano::parallel
