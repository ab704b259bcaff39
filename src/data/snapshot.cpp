#include "data/snapshot.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "core/cpu_dispatch.hpp"
#include "parallel/pool.hpp"

#if defined(VELTRANO_X86)
#include <emmintrin.h>
#endif

namespace veltrano::data {

// Blocks come from the kernel advised as huge pages, and the last two released are kept for
// the next copy, so repeated work on large arrays neither maps nor faults memory again.
class Block {
 public:
  static std::unique_ptr<Block, BlockRelease> obtain(size_t doubles);
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  double* data() const { return data_; }
  size_t capacity() const { return capacity_; }
  size_t mapped_bytes() const { return mapped_bytes_; }

 private:
  Block(void* mapping, size_t mapped_bytes, double* data, size_t capacity)
      : mapping_(mapping), mapped_bytes_(mapped_bytes), data_(data), capacity_(capacity) {}

  void* mapping_;
  size_t mapped_bytes_;
  double* data_;
  size_t capacity_;
};

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a copy is one plain allocation and memcpy: threads and mappings would cost more.
constexpr size_t kLargeBytes = size_t{4} << 20;
// Released blocks up to this size are kept; larger ones go back to the kernel at once.
constexpr size_t kMaxKeptBytes = size_t{256} << 20;
constexpr size_t kChunk = size_t{1} << 16;

std::array<std::atomic<Block*>, 2> kept_blocks{};

Block* take_kept(size_t doubles) {
  for (auto& slot : kept_blocks) {
    Block* block = slot.exchange(nullptr);
    if (block == nullptr) continue;
    if (block->capacity() >= doubles) return block;
    Block* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, block)) delete block;
  }
  return nullptr;
}

struct ChunkExtent {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
};

// Copies n values (dst 16-byte aligned) with stores that bypass the cache, which spares reading
// the destination before writing it.
void stream_copy(const double* src, double* dst, size_t n) {
#if defined(VELTRANO_X86)
  const size_t whole = n - n % 2;
  for (size_t i = 0; i < whole; i += 2) _mm_stream_pd(dst + i, _mm_loadu_pd(src + i));
  _mm_sfence();
  if (whole < n) dst[whole] = src[whole];
#else
  std::memcpy(dst, src, n * sizeof(double));
#endif
}

// Four doubles at a time; comparisons give lane masks (all bits set where true).
using Quad = double __attribute__((vector_size(32)));

// Copies n values and returns the extent of the finite ones (zeros of both signs compare
// equal here; the caller settles their sign).
VELTRANO_TARGET_CLONES("avx2", "default") ChunkExtent copy_scanning(const double* src,
                                                                           double* dst, size_t n) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Quad inf = {kInf, kInf, kInf, kInf};
  Quad lo = inf, hi = -inf;
  const size_t whole = n - n % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad v;
    std::memcpy(&v, src + i, sizeof v);
    std::memcpy(dst + i, &v, sizeof v);
    const auto finite = v - v == 0;  // NaN for NaN and infinities
    const Quad low = finite ? v : inf;
    const Quad high = finite ? v : -inf;
    lo = low < lo ? low : lo;
    hi = high > hi ? high : hi;
  }
  ChunkExtent e;
  for (int l = 0; l < 4; ++l) {
    e.lo = std::min(e.lo, lo[l]);
    e.hi = std::max(e.hi, hi[l]);
  }
  for (size_t i = whole; i < n; ++i) {
    const double v = src[i];
    dst[i] = v;
    if (v - v == 0) {
      e.lo = std::min(e.lo, v);
      e.hi = std::max(e.hi, v);
    }
  }
  return e;
}

}  // namespace

std::unique_ptr<Block, BlockRelease> Block::obtain(size_t doubles) {
  if (Block* kept = take_kept(doubles)) return std::unique_ptr<Block, BlockRelease>(kept);
  const size_t bytes = (doubles * sizeof(double) + kHugePage - 1) / kHugePage * kHugePage;
  // One huge page more, so that the data can start on a huge-page boundary.
  const size_t mapped = bytes + kHugePage;
  void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto start = (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) / kHugePage * kHugePage;
  madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
  return std::unique_ptr<Block, BlockRelease>(
      new Block(mapping, mapped, reinterpret_cast<double*>(start), bytes / sizeof(double)));
}

Block::~Block() { munmap(mapping_, mapped_bytes_); }

void BlockRelease::operator()(Block* block) const {
  if (block->mapped_bytes() <= kMaxKeptBytes) {
    for (auto& slot : kept_blocks) {
      Block* expected = nullptr;
      if (slot.compare_exchange_strong(expected, block)) return;
    }
  }
  delete block;
}

Snapshot Snapshot::copy(std::span<const double> source, bool scan_extent) {
  Snapshot s;
  const size_t n = source.size();
  if (n * sizeof(double) < kLargeBytes) {
    s.owned_.assign(source.begin(), source.end());
    s.values_ = s.owned_;
    if (scan_extent) {
      s.extent_ = data_range(s.values_);
      s.scanned_ = true;
    }
    return s;
  }
  s.block_ = Block::obtain(n);
  double* dst = s.block_->data();
  s.values_ = {dst, n};
  if (!scan_extent) {
    parallel::for_ranges(n, kChunk, [&](size_t begin, size_t end) {
      stream_copy(source.data() + begin, dst + begin, end - begin);
    });
    return s;
  }
  std::vector<ChunkExtent> chunks((n + kChunk - 1) / kChunk);
  parallel::for_ranges(n, kChunk, [&](size_t begin, size_t end) {
    chunks[begin / kChunk] = copy_scanning(source.data() + begin, dst + begin, end - begin);
  });
  ChunkExtent all;
  for (const ChunkExtent& c : chunks) {
    all.lo = std::min(all.lo, c.lo);
    all.hi = std::max(all.hi, c.hi);
  }
  if (all.lo <= all.hi) s.extent_ = with_ordered_zero_signs(Extent{all.lo, all.hi}, s.values_);
  s.scanned_ = true;
  return s;
}

}  // namespace veltrano::data
