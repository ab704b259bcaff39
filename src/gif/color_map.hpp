#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrano::gif {

// A value per packed colour: open addressing with linear probing, kept at most half full.
// Keys are any 32-bit words but 0xFFFFFFFF, which marks a free slot.
template <class Value>
class ColorMap {
 public:
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

  explicit ColorMap(size_t capacity) : keys_(capacity, kNoKey), values_(capacity) {}

  const Value* find(uint32_t key) const {
    for (size_t slot = home(key);; slot = (slot + 1) & mask()) {
      if (keys_[slot] == key) return &values_[slot];
      if (keys_[slot] == kNoKey) return nullptr;
    }
  }

  // The value of `key`, added as Value{} if absent.
  Value& operator[](uint32_t key) {
    size_t slot = home(key);
    for (; keys_[slot] != kNoKey; slot = (slot + 1) & mask()) {
      if (keys_[slot] == key) return values_[slot];
    }
    if (2 * (size_ + 1) > keys_.size()) {
      grow();
      return (*this)[key];
    }
    keys_[slot] = key;
    values_[slot] = Value{};
    ++size_;
    return values_[slot];
  }

  size_t size() const { return size_; }

  // Calls f(key, value) for every entry, in slot order.
  template <class F>
  void for_each(F f) const {
    for (size_t slot = 0; slot < keys_.size(); ++slot) {
      if (keys_[slot] != kNoKey) f(keys_[slot], values_[slot]);
    }
  }

 private:
  size_t mask() const { return keys_.size() - 1; }
  size_t home(uint32_t key) const { return (key * 0x9E3779B1u >> 7) & mask(); }

  void grow() {
    ColorMap bigger(2 * keys_.size());
    for_each([&](uint32_t key, const Value& value) { bigger[key] = value; });
    *this = std::move(bigger);
  }

  std::vector<uint32_t> keys_;  // size a power of two
  std::vector<Value> values_;
  size_t size_ = 0;
};

}  // namespace veltrano::gif
