#include "fonts/font_cache.hpp"

#include "fonts/immortal.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace veltrano::fonts {

namespace {

constexpr size_t cache_capacity = 32;

struct FontCache {
  std::mutex mutex;
  // Each font's blob holds a reference to its buffer, so a key's address is not reused while
  // the entry lives.
  std::map<std::pair<const void*, uint32_t>, HbFont> fonts;
};

FontCache& font_cache() {
  static Immortal<FontCache> cache;
  return cache.get();
}

HbFont share(const HbFont& font) { return HbFont{hb_font_reference(font.get())}; }

}  // namespace

HbFont cached_font(const core::FontData& font) {
  if (!font.bytes) return nullptr;
  const std::pair<const void*, uint32_t> key{font.bytes.get(), font.index};
  FontCache& cache = font_cache();
  {
    const std::lock_guard lock(cache.mutex);
    if (auto found = cache.fonts.find(key); found != cache.fonts.end()) return share(found->second);
  }
  // Opened outside the lock: parsing the tables must not hold up other threads' lookups.
  HbFont opened = open_font(font);
  if (!opened) return nullptr;
  hb_font_make_immutable(opened.get());
  const std::lock_guard lock(cache.mutex);
  if (auto found = cache.fonts.find(key); found != cache.fonts.end()) return share(found->second);
  if (cache.fonts.size() >= cache_capacity) cache.fonts.clear();
  return share(cache.fonts.emplace(key, std::move(opened)).first->second);
}

}  // namespace veltrano::fonts
