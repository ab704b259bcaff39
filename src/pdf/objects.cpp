/*
 * Holds PDF object bodies by number and writes them out as a complete file. allocate() reserves
 * numbers from 1 upward, and set() and set_stream() fill the bodies in any order. serialize() then
 * lays out the objects, the cross-reference table and a trailer whose /ID is hashed from the
 * content.
 */
#include "pdf/objects.hpp"

#include "core/error.hpp"

#include <zlib.h>

#include <cstdio>

namespace veltrano::pdf {

// The leading space lets callers append a reference directly after a key, as in "/Root" followed
// by reference(r).
std::string reference(ObjRef ref) { return ' ' + std::to_string(ref.id) + " 0 R"; }

std::string deflate_bytes(std::string_view data, Packing packing) {
  const uLong bound = compressBound(static_cast<uLong>(data.size()));
  // A bound smaller than the input means the size wrapped around in uLong.
  if (bound < data.size()) throw Error("PDF stream too large to compress");
  std::string out(bound, '\0');
  uLongf out_len = bound;
  const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &out_len,
                               reinterpret_cast<const Bytef*>(data.data()),
                               static_cast<uLong>(data.size()),
                               packing == Packing::Small ? 6 : 2);
  if (status == Z_MEM_ERROR) throw AllocError("out of memory while compressing a PDF stream");
  if (status != Z_OK) throw InternalError("zlib compression failed");
  out.resize(out_len);
  return out;
}

ObjRef ObjectStore::allocate() {
  bodies_.emplace_back();
  // Numbers start at 1, and object n is stored at index n - 1.
  return ObjRef{static_cast<uint32_t>(bodies_.size())};
}

void ObjectStore::set(ObjRef ref, std::string body) {
  if (ref.id == 0 || ref.id > bodies_.size()) throw InternalError("PDF object number out of range");
  bodies_[ref.id - 1] = std::move(body);
}

void ObjectStore::set_stream(ObjRef ref, std::string_view dict_entries, std::string_view data,
                             Packing packing) {
  const bool compress = packing != Packing::Plain;
  std::string packed;
  if (compress) packed = deflate_bytes(data, packing);
  // /Length is the size of the bytes actually written, which are the compressed bytes when a
  // filter is set.
  const std::string_view payload = compress ? std::string_view(packed) : data;
  std::string body;
  body.reserve(payload.size() + dict_entries.size() + 64);
  body += "<<";
  body += dict_entries;
  body += " /Length ";
  body += std::to_string(payload.size());
  if (compress) body += " /Filter /FlateDecode";
  body += " >>\nstream\n";
  body += payload;
  body += "\nendstream";
  set(ref, std::move(body));
}

namespace {

// Two FNV-1a lanes over every object: a stable file identifier that changes with the content.
struct FileId {
  uint64_t lanes[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      for (int lane = 0; lane < 2; ++lane) {
        lanes[lane] = (lanes[lane] ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
      }
    }
  }
  std::string hex() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llX%016llX", static_cast<unsigned long long>(lanes[0]),
                  static_cast<unsigned long long>(lanes[1]));
    return buf;
  }
};

}  // namespace

std::string ObjectStore::serialize(ObjRef catalog, std::optional<ObjRef> info) const {
  size_t total = 256 + bodies_.size() * 40;
  for (const auto& body : bodies_) total += body.size();

  std::string out;
  out.reserve(total);
  out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  offsets.reserve(bodies_.size());
  FileId id;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1);
    out += " 0 obj\n";
    // A body never set is written as null, so every allocated number still resolves to an object.
    const std::string_view body = bodies_[i].empty() ? std::string_view("null") : bodies_[i];
    // Only the first 4096 bytes of each body feed the identifier.
    id.add(body.substr(0, 4096));
    out += body;
    out += "\nendobj\n";
  }
  const size_t xref_at = out.size();
  out += "xref\n0 ";
  out += std::to_string(bodies_.size() + 1);
  // Entry 0 heads the free list, with generation 65535.
  out += "\n0000000000 65535 f \n";
  char entry[24];
  for (const size_t offset : offsets) {
    // Each entry is exactly 20 bytes: a ten-digit offset, the generation, the n flag and a
    // two-byte line end.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size ";
  out += std::to_string(bodies_.size() + 1);
  out += " /Root";
  out += reference(catalog);
  if (info) {
    out += " /Info";
    out += reference(*info);
  }
  const std::string hex = id.hex();
  // Both parts of /ID hold the same hash.
  out += " /ID [<" + hex + "> <" + hex + ">] >>\nstartxref\n";
  out += std::to_string(xref_at);
  out += "\n%%EOF\n";
  return out;
}

}  // namespace veltrano::pdf
