/*
 * Holds the process-wide font choices. The font database is built on first use from the host fonts
 * plus the four embedded Liberation Sans faces. Alongside it sit the sans-serif preference list, a
 * cache of resolved body faces keyed by FaceStyle, the math font set switch and the fallback
 * chain. The list, the cache and the switch each live in an Immortal with its own mutex. Changing
 * the list empties the cache, so the next body request resolves against the new list.
 */
#include "fonts/resolution.hpp"

#include "core/error.hpp"
#include "fonts/builtin.hpp"
#include "fonts/embedded.hpp"
#include "fonts/immortal.hpp"

#include <map>
#include <mutex>
#include <optional>

namespace veltrano::fonts {

namespace {

struct SansSerif {
  std::mutex mutex;
  // nullopt means no list is stored and the default applies; a stored list is never empty.
  std::optional<std::vector<std::string>> families;
};

struct BodyCache {
  std::mutex mutex;
  // Reset to nullopt by set_sans_serif; readers create an empty map again before use.
  std::optional<std::map<FaceStyle, ResolvedFace>> faces;
};

struct MathFontsetSwitch {
  std::mutex mutex;
  MathFontset fontset = MathFontset::Sans;
};

SansSerif& sans_serif_state() {
  static Immortal<SansSerif> state;
  return state.get();
}

BodyCache& body_cache_state() {
  static Immortal<BodyCache> state;
  return state.get();
}

MathFontsetSwitch& math_fontset_state() {
  static Immortal<MathFontsetSwitch> state;
  return state.get();
}

FontDatabase build_font_db() {
  FontDatabase db;
  load_host_fonts(db);
  for (EmbeddedFont file : {EmbeddedFont::LiberationSansRegular, EmbeddedFont::LiberationSansBold,
                            EmbeddedFont::LiberationSansItalic,
                            EmbeddedFont::LiberationSansBoldItalic}) {
    // Each embedded file is copied into a new shared buffer of its own.
    const auto bytes = embedded_font(file);
    db.add_font_bytes(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
  }
  return db;
}

// Called with BODY_CACHE held; takes SANS_SERIF inside it.
std::vector<std::string> current_preferences() {
  SansSerif& sans = sans_serif_state();
  const std::lock_guard lock(sans.mutex);
  return sans.families ? *sans.families : default_sans_serif();
}

StyleRequest request_for(FaceStyle style) {
  // Bold asks for weight 700 and regular for 400, always at normal width; {bold, italic} gives
  // 700, 100 and Italic.
  return {static_cast<uint16_t>(style.bold ? 700 : 400), 100.0f,
          style.italic ? FontSlant::Italic : FontSlant::Normal};
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

constexpr std::array<std::string_view, 10> fallback_candidates{
    "DejaVu Sans",     "Noto Sans Symbols 2", "Noto Sans Symbols", "Noto Sans Math",
    "Segoe UI Symbol", "Symbola",             "FreeSerif",         "Noto Sans CJK JP",
    "Noto Sans",       "Arial Unicode MS"};

}  // namespace

const FontDatabase& font_db() {
  // Built by the first caller; static initialisation makes concurrent first callers wait rather
  // than build a second database.
  static const Immortal<FontDatabase> db{build_font_db()};
  return db.get();
}

std::vector<std::string> default_sans_serif() { return {"Arial", "Helvetica", "Liberation Sans"}; }

ResolvedFace resolve_from_host(const FontDatabase& db, std::span<const std::string> families,
                               FaceStyle style) {
  // Families are tried in list order; one the database lacks, or whose file fails to load, passes
  // on to the next.
  for (const std::string& family : families) {
    const FaceRecord* record = db.query(family, request_for(style));
    if (record == nullptr) continue;
    auto font = load_face(*record);
    if (!font) continue;
    const auto& names = record->info.families;
    // Reports the record's own preferred family name, and the requested name only when the record
    // lists none.
    return {names.empty() ? family : names.front(), record->info.postscript_name,
            std::move(*font)};
  }
  return {std::string(builtin_body_family), std::string(builtin_body_postscript_name(style)),
          builtin_body_face(style)};
}

ResolvedFace resolve_from_host(std::span<const std::string> families, bool bold, bool italic) {
  return resolve_from_host(font_db(), families, FaceStyle{bold, italic});
}

ResolvedFace resolve_body(bool bold, bool italic) {
  const FaceStyle style{bold, italic};
  BodyCache& cache = body_cache_state();
  // Held across the host resolution so concurrent first requests resolve once.
  const std::lock_guard lock(cache.mutex);
  if (!cache.faces) cache.faces.emplace();
  // A hit returns a copy of the cached entry without reading the preference list.
  if (auto found = cache.faces->find(style); found != cache.faces->end()) return found->second;
  const auto preferences = current_preferences();
  auto [entry, inserted] = cache.faces->insert_or_assign(
      style, resolve_from_host(font_db(), preferences, style));
  return entry->second;
}

std::array<core::FontData, 4> body_faces() {
  BodyCache& cache = body_cache_state();
  const std::lock_guard lock(cache.mutex);
  if (!cache.faces) cache.faces.emplace();
  // The list is read at most once per call and only on a miss; after set_sans_serif all four
  // styles miss, giving one read and four resolutions.
  std::optional<std::vector<std::string>> preferences;
  std::array<core::FontData, 4> fonts;
  for (size_t i = 0; i < body_styles.size(); ++i) {
    const FaceStyle style = body_styles[i];
    auto found = cache.faces->find(style);
    if (found == cache.faces->end()) {
      if (!preferences) preferences = current_preferences();
      found = cache.faces->insert_or_assign(style, resolve_from_host(font_db(), *preferences, style))
                  .first;
    }
    fonts[i] = found->second.font;
  }
  return fonts;
}

void set_sans_serif(std::vector<std::string> families) {
  {
    SansSerif& sans = sans_serif_state();
    const std::lock_guard lock(sans.mutex);
    if (families.empty()) {
      sans.families.reset();
    } else {
      sans.families = std::move(families);
    }
  }
  // The cache lock is taken only after the preference lock is released, which keeps to the single
  // allowed nesting order.
  BodyCache& cache = body_cache_state();
  const std::lock_guard lock(cache.mutex);
  cache.faces.reset();
}

std::vector<std::string> get_sans_serif() {
  SansSerif& sans = sans_serif_state();
  const std::lock_guard lock(sans.mutex);
  return sans.families ? *sans.families : default_sans_serif();
}

void set_math_fontset(MathFontset fontset) {
  MathFontsetSwitch& state = math_fontset_state();
  const std::lock_guard lock(state.mutex);
  state.fontset = fontset;
}

MathFontset math_fontset() {
  MathFontsetSwitch& state = math_fontset_state();
  const std::lock_guard lock(state.mutex);
  return state.fontset;
}

std::string_view math_fontset_name(MathFontset fontset) {
  return fontset == MathFontset::Stix ? "stix" : "sans";
}

MathFontset parse_math_fontset(std::string_view name) {
  if (name == "sans") return MathFontset::Sans;
  if (name == "stix") return MathFontset::Stix;
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\0': quoted += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          constexpr char hex[] = "0123456789abcdef";
          quoted += "\\u{";
          if (byte >= 0x10) quoted += hex[byte >> 4];
          quoted += hex[byte & 0xf];
          quoted += '}';
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  // The name a"b, for example, appears in the message as "a\"b".
  throw Error("unknown mathtext fontset " + quoted + "; expected 'sans' or 'stix'");
}

core::FontData math_font() {
  // Reads the switch on every call, so it follows set_math_fontset at once, unlike fallback_faces.
  return math_fontset() == MathFontset::Stix ? stix_math_font() : fira_math_font();
}

core::FontData font_for_kind(std::string_view selector) {
  if (selector == "math") return math_font();
  if (selector == "body") return resolve_body(false, false).font;
  // Matching is by substring, so "bold italic" gives the bold italic face and any selector with
  // neither word gives the regular face.
  return resolve_body(contains(selector, "bold"),
                      contains(selector, "italic") || contains(selector, "oblique"))
      .font;
}

const std::vector<core::FontData>& fallback_faces() {
  static const Immortal<std::vector<core::FontData>> chain{[] {
    // The chain starts with whichever math font is active at this first call; later switches leave
    // it unchanged.
    std::vector<core::FontData> faces{math_font()};
    const FontDatabase& db = font_db();
    for (std::string_view family : fallback_candidates) {
      // Each candidate is looked up at weight 400, normal width and upright slant; missing or
      // unloadable families are skipped.
      const FaceRecord* record = db.query(family, {400, 100.0f, FontSlant::Normal});
      if (record == nullptr) continue;
      if (auto font = load_face(*record)) faces.push_back(std::move(*font));
    }
    return faces;
  }()};
  return chain.get();
}

}  // namespace veltrano::fonts
