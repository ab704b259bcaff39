#include "png/deflate_blocks.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/error.hpp"

namespace veltrano::png {

namespace {

[[noreturn]] void malformed() { throw InternalError("final_block: malformed DEFLATE stream"); }

// Bits least significant first, read through a 64-bit buffer that holds at least 56 bits
// after each refill; zeros come in past the end, and overran() tells when any were used.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  void refill() {
    if (next_ + 8 <= data_.size()) {
      uint64_t word;
      std::memcpy(&word, data_.data() + next_, 8);
      buffer_ |= word << held_;
      next_ += (63 - held_) / 8;
      held_ |= 56;
      return;
    }
    while (held_ <= 56) {
      // Loading a byte this far past the end means the bits already consumed overran it:
      // this is what stops a walk through zeros.
      if (next_ >= data_.size() + 8) malformed();
      if (next_ < data_.size()) buffer_ |= uint64_t(data_[next_]) << held_;
      ++next_;
      held_ += 8;
    }
  }
  uint64_t peek() const { return buffer_; }
  void skip(unsigned n) {
    buffer_ >>= n;
    held_ -= n;
  }
  // The next `n` (at most 32) bits.
  unsigned take(unsigned n) {
    if (held_ < n) refill();
    const auto v = unsigned(buffer_ & ((uint64_t{1} << n) - 1));
    skip(n);
    return v;
  }
  void align() { skip(held_ % 8); }
  size_t position() const { return next_ * 8 - held_; }
  bool overran() const { return position() > data_.size() * 8; }
  // Moves on `n` whole bytes; the reader must be at a byte boundary.
  void skip_bytes(size_t n) {
    const size_t at = position() / 8 + n;
    buffer_ = 0;
    held_ = 0;
    next_ = at;
  }

 private:
  std::span<const uint8_t> data_;
  uint64_t buffer_ = 0;
  unsigned held_ = 0;
  size_t next_ = 0;
};

constexpr unsigned kMaxCodeBits = 15;

// A canonical Huffman code. Codes of up to kTableBits bits are read through a table indexed
// by the next kTableBits input bits, small enough to stay in the first-level cache; each entry
// is value << 5 | bits to consume, where the caller chooses each symbol's value (never 0) and
// extra bits. The rare longer codes are read a bit at a time from the code's counts.
class HuffmanTable {
 public:
  template <class Entry>
  void build(std::span<const uint8_t> lengths, Entry entry) {
    count_.fill(0);
    unsigned longest = 1;
    for (uint8_t l : lengths) {
      ++count_[l];
      longest = std::max<unsigned>(longest, l);
    }
    count_[0] = 0;
    std::array<uint32_t, kMaxCodeBits + 2> next{};
    std::array<uint16_t, kMaxCodeBits + 2> first_index{};
    for (unsigned l = 1; l <= kMaxCodeBits; ++l) {
      next[l + 1] = (next[l] + count_[l]) << 1;
      first_index[l + 1] = uint16_t(first_index[l] + count_[l]);
    }
    bits_ = std::min(longest, kTableBits);
    table_.assign(size_t{1} << bits_, 0);
    by_length_.resize(lengths.size());
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      const unsigned l = lengths[symbol];
      if (l == 0) continue;
      const unsigned code = next[l]++;
      if (code >= (1u << l)) malformed();  // oversubscribed
      const uint16_t e = entry(unsigned(symbol), l);
      by_length_[first_index[l]++] = e;
      if (l > bits_) {
        // Every longer code starting with these bits is read the slow way.
        table_[reverse(code >> (l - bits_), bits_)] = kLongCode;
        continue;
      }
      for (size_t i = reverse(code, l); i < table_.size(); i += size_t{1} << l) table_[i] = e;
    }
    mask_ = (uint64_t{1} << bits_) - 1;
  }

  // The value of the entry the next bits select, its bits consumed; 0 for a pattern no
  // code starts with.
  unsigned decode(BitReader& in) const {
    uint16_t e = table_[in.peek() & mask_];
    if (e == kLongCode) [[unlikely]] e = long_code(in.peek());
    in.skip(e & 31);
    return e >> 5;
  }

 private:
  static constexpr unsigned kTableBits = 10;
  static constexpr uint16_t kLongCode = 0xFFFF;

  static unsigned reverse(unsigned code, unsigned bits) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
    return reversed;
  }

  // The entry of the code the bits start with, the codes of each length being consecutive
  // numbers in canonical order; 0 for none.
  uint16_t long_code(uint64_t bits) const {
    unsigned code = 0, first = 0, index = 0;
    for (unsigned l = 1; l <= kMaxCodeBits; ++l, bits >>= 1) {
      code |= unsigned(bits & 1);
      if (code - first < count_[l]) return by_length_[index + code - first];
      index += count_[l];
      first = (first + count_[l]) << 1;
      code <<= 1;
    }
    return 0;
  }

  std::vector<uint16_t> table_;
  std::vector<uint16_t> by_length_;  // entries in canonical order: by length, then symbol
  std::array<uint16_t, kMaxCodeBits + 1> count_{};
  unsigned bits_ = 1;
  uint64_t mask_ = 1;
};

constexpr std::array<uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint8_t, 19> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};

// What a literal/length code stands for; its extra bits are consumed with the code.
enum Kind : uint16_t { kLiteral = 1, kLength = 2, kEnd = 3 };

uint16_t literal_entry(unsigned symbol, unsigned bits) {
  if (symbol < 256) return uint16_t(kLiteral << 5 | bits);
  if (symbol == 256) return uint16_t(kEnd << 5 | bits);
  if (symbol > 285) return 0;
  return uint16_t(kLength << 5 | (bits + kLengthExtra[symbol - 257]));
}

uint16_t distance_entry(unsigned symbol, unsigned bits) {
  return symbol < kDistanceExtra.size() ? uint16_t(1 << 5 | (bits + kDistanceExtra[symbol])) : 0;
}

class BlockWalker {
 public:
  explicit BlockWalker(std::span<const uint8_t> stream) : in_(stream) {}

  BitSpan final_block() {
    for (;;) {
      const size_t begin = in_.position();
      const bool final = in_.take(1) != 0;
      switch (in_.take(2)) {
        case 0: skip_stored(); break;
        case 1: fixed_codes(); skip_codes(); break;
        case 2: dynamic_codes(); skip_codes(); break;
        default: malformed();
      }
      if (in_.overran()) malformed();
      if (final) return {begin, in_.position()};
    }
  }

 private:
  void skip_stored() {
    in_.align();
    const unsigned length = in_.take(16);
    if ((length ^ in_.take(16)) != 0xFFFF) malformed();
    in_.skip_bytes(length);
  }

  void fixed_codes() {
    std::array<uint8_t, 288> lengths;
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.end(), 8);
    literals_.build(lengths, literal_entry);
    std::array<uint8_t, 32> distances;
    distances.fill(5);
    distances_.build(distances, distance_entry);
  }

  void dynamic_codes() {
    const unsigned literal_count = in_.take(5) + 257;
    const unsigned distance_count = in_.take(5) + 1;
    const unsigned code_length_count = in_.take(4) + 4;
    if (literal_count > 286 || distance_count > 30) malformed();
    std::array<uint8_t, 19> code_lengths{};
    for (unsigned i = 0; i < code_length_count; ++i) {
      code_lengths[kCodeLengthOrder[i]] = uint8_t(in_.take(3));
    }
    HuffmanTable code_length_code;
    code_length_code.build(code_lengths, [](unsigned symbol, unsigned bits) {
      return uint16_t((symbol + 1) << 5 | bits);
    });
    std::array<uint8_t, 286 + 30> lengths{};
    const unsigned total = literal_count + distance_count;
    for (unsigned i = 0; i < total;) {
      in_.refill();
      const unsigned entry = code_length_code.decode(in_);
      if (entry == 0) malformed();
      const unsigned symbol = entry - 1;
      if (symbol < 16) {
        lengths[i++] = uint8_t(symbol);
        continue;
      }
      unsigned repeat = 0;
      uint8_t value = 0;
      if (symbol == 16) {
        if (i == 0) malformed();
        value = lengths[i - 1];
        repeat = 3 + in_.take(2);
      } else if (symbol == 17) {
        repeat = 3 + in_.take(3);
      } else {
        repeat = 11 + in_.take(7);
      }
      if (i + repeat > total) malformed();
      for (; repeat > 0; --repeat) lengths[i++] = value;
    }
    if (lengths[256] == 0) malformed();  // no end-of-block code
    literals_.build(std::span(lengths).first(literal_count), literal_entry);
    distances_.build(std::span(lengths).subspan(literal_count, distance_count), distance_entry);
  }

  // A refill leaves at least 56 bits: enough for two literal codes (15 bits each at most)
  // and a length code with its extra bits (20), or a distance code with its extra bits (28).
  void skip_codes() {
    for (;;) {
      in_.refill();
      unsigned kind = literals_.decode(in_);
      if (kind == kLiteral) {
        kind = literals_.decode(in_);
        if (kind == kLiteral) {
          kind = literals_.decode(in_);
          if (kind == kLiteral) continue;
        }
      }
      if (kind == kEnd) return;
      if (kind != kLength) malformed();
      in_.refill();
      if (distances_.decode(in_) == 0) malformed();
    }
  }

  BitReader in_;
  HuffmanTable literals_, distances_;
};

}  // namespace

BitSpan final_block(std::span<const uint8_t> stream) { return BlockWalker(stream).final_block(); }

}  // namespace veltrano::png
