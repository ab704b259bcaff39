#pragma once

// The numbered objects of one PDF file and their serialization with a cross-reference table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::pdf {

struct ObjRef {
  uint32_t id = 0;  // 1-based object number; 0 never names an object
};

// " n 0 R", the reference to an object as it follows a key or another value.
std::string reference(ObjRef ref);

// How a stream is stored: content and pixels favour speed (large, written on every call), font
// programs and maps favour size.
enum class Packing { Plain, Fast, Small };

// zlib-compresses `data` (a complete zlib stream, as /FlateDecode expects).
std::string deflate_bytes(std::string_view data, Packing packing);

class ObjectStore {
 public:
  // Reserves a number now so that objects can refer to each other before they are written.
  ObjRef allocate();

  // The object's body: a dictionary, array or other direct value.
  void set(ObjRef ref, std::string body);

  // A stream object: `dict_entries` are the entries besides /Length and /Filter; the data is
  // compressed with /FlateDecode unless `packing` is Plain.
  void set_stream(ObjRef ref, std::string_view dict_entries, std::string_view data, Packing packing);

  // The whole file: header, objects, cross-reference table and trailer. Objects that were
  // allocated but never set are written as null.
  std::string serialize(ObjRef catalog, std::optional<ObjRef> info) const;

 private:
  std::vector<std::string> bodies_;
};

}  // namespace veltrano::pdf
