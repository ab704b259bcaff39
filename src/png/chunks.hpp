#pragma once

// PNG and APNG chunks: each is its data's length, type, data and CRC-32.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace veltrano::png {

// The largest chunk data length a PNG reader accepts.
constexpr size_t kMaxChunkData = 2'147'483'647;

void write_signature(std::vector<uint8_t>& out);
void write_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data);
void write_ihdr(std::vector<uint8_t>& out, uint32_t width, uint32_t height);
void write_phys(std::vector<uint8_t>& out, uint32_t pixels_per_metre);
void write_iend(std::vector<uint8_t>& out);
void write_actl(std::vector<uint8_t>& out, uint32_t frames, uint32_t plays);
void write_fctl(std::vector<uint8_t>& out, uint32_t sequence, uint32_t width, uint32_t height,
                uint16_t delay_num, uint16_t delay_den);

// Data that arrives in parts, written as consecutive chunks of one type holding at most
// `max_data` bytes each. Given a sequence counter (for fdAT), every chunk starts with the
// next sequence number, which counts toward its bytes.
class ChunkRun {
 public:
  ChunkRun(std::vector<uint8_t>& out, std::string_view type, uint32_t* sequence = nullptr,
           size_t max_data = kMaxChunkData);
  ChunkRun(const ChunkRun&) = delete;
  ChunkRun& operator=(const ChunkRun&) = delete;

  void append(std::span<const uint8_t> data);
  // Closes the open chunk; a run that was given no data is one chunk with no data.
  void finish();

  // The bytes a run of `size` data bytes writes.
  static size_t written_size(size_t size, bool sequenced = false, size_t max_data = kMaxChunkData);

 private:
  void open();
  void close();

  std::vector<uint8_t>& out_;
  std::string_view type_;
  uint32_t* sequence_;
  size_t max_data_;
  bool is_open_ = false;
  bool wrote_ = false;
  size_t length_at_ = 0;  // where the open chunk's length field is
  size_t filled_ = 0;     // data bytes in the open chunk
  unsigned long crc_ = 0;
};

}  // namespace veltrano::png
