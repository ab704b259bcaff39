#pragma once

#include <utility>

namespace veltrano::fonts {

// Process-wide state that is built once and never torn down: threads still running while the
// interpreter exits may keep using it, so no destructor ever runs.
template <class T>
class Immortal {
 public:
  template <class... Args>
  explicit Immortal(Args&&... args) : value_(std::forward<Args>(args)...) {}
  ~Immortal() {}
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;

  T& get() { return value_; }
  const T& get() const { return value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace veltrano::fonts
