/*
 * Fills a FontDatabase with the faces fontconfig knows of. A fresh configuration is read from the
 * standard configuration file and built. When that file can't be read, it is pointed at the usual
 * font folders instead. Every font of the system and application sets that record_of accepts is
 * then added as a FaceRecord. The configuration is destroyed on return, so the records keep only
 * copied strings.
 */
#include "fonts/database.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace veltrano::fonts {

namespace {

struct FcDestroy {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
  void operator()(FcChar8* s) const { FcStrFree(s); }
};

const FcChar8* fc_text(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

bool readable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The standard configuration: FONTCONFIG_FILE, else the system fonts.conf, which includes the
// per-user (XDG_CONFIG_HOME or HOME) and local files itself. Returns whether it was read.
bool load_configuration(FcConfig* config) {
  // The name is allocated by fontconfig, hence the FcStrFree deleter; null means no configuration
  // file could be named.
  std::unique_ptr<FcChar8, FcDestroy> file{FcConfigGetFilename(config, nullptr)};
  if (!file) return false;
  const std::string path = reinterpret_cast<const char*>(file.get());
  return readable(path) && FcConfigParseAndLoad(config, fc_text(path.c_str()), FcTrue);
}

void scan_standard_folders(FcConfig* config) {
  // The per-user cache folder, so that scans are cached like the configured ones.
  FcConfigParseAndLoadFromMemory(
      config, fc_text("<fontconfig><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>"),
      FcFalse);
  std::vector<std::string> folders{"/usr/share/fonts/", "/usr/local/share/fonts/"};
  if (const std::string home = env("HOME"); !home.empty()) {
    folders.push_back(home + "/.fonts");
    folders.push_back(home + "/.local/share/fonts");
  }
  for (const std::string& folder : folders) {
    // Folders land in the application set, which load_host_fonts reads along with the system set;
    // unreadable or missing folders are skipped.
    if (readable(folder)) FcConfigAppFontAddDir(config, fc_text(folder.c_str()));
  }
}

std::optional<std::string> string_of(FcPattern* p, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, n, &value) != FcResultMatch) return std::nullopt;
  // The string belongs to the pattern, so it is copied out before returning.
  return std::string(reinterpret_cast<const char*>(value));
}

std::optional<double> number_of(FcPattern* p, const char* object) {
  double d = 0;
  // Fontconfig may hold a numeric property as either a double or an integer, so both are tried in
  // turn.
  if (FcPatternGetDouble(p, object, 0, &d) == FcResultMatch) return d;
  int i = 0;
  if (FcPatternGetInteger(p, object, 0, &i) == FcResultMatch) return i;
  return std::nullopt;
}

// A face HarfBuzz can shape: an outline font in TrueType or CFF form, not a named instance.
std::optional<FaceRecord> record_of(FcPattern* p) {
  const auto path = string_of(p, FC_FILE);
  const auto format = string_of(p, FC_FONTFORMAT);
  if (!path || !format || (*format != "TrueType" && *format != "CFF")) return std::nullopt;
  FcBool outline = FcTrue;
  // A pattern without an outline property is taken to be an outline font.
  if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) {
    return std::nullopt;
  }
  int index = 0;
  FcPatternGetInteger(p, FC_INDEX, 0, &index);
  // Fontconfig stores a named instance number above the low 16 bits of the index, so any such
  // index is refused; a missing index counts as 0.
  if (index < 0 || index > 0xFFFF) return std::nullopt;

  FaceRecord record;
  record.path = *path;
  record.index = static_cast<uint32_t>(index);
  // Collects every family value, from position 0 up to the first missing one.
  for (int n = 0; auto family = string_of(p, FC_FAMILY, n); ++n) {
    record.info.families.push_back(std::move(*family));
  }
  record.info.postscript_name = string_of(p, FC_POSTSCRIPT_NAME).value_or("");
  if (const auto weight = number_of(p, FC_WEIGHT)) {
    record.info.weight =
        static_cast<uint16_t>(std::clamp(std::lround(FcWeightToOpenTypeDouble(*weight)), 1L, 1000L));
  }
  if (const auto width = number_of(p, FC_WIDTH)) record.info.stretch = static_cast<float>(*width);
  if (const auto slant = number_of(p, FC_SLANT)) {
    // Oblique (110) ranks above italic (100) on fontconfig's slant scale, so it is tested first; a
    // roman value keeps Normal.
    if (*slant >= FC_SLANT_OBLIQUE) {
      record.info.slant = FontSlant::Oblique;
    } else if (*slant >= FC_SLANT_ITALIC) {
      record.info.slant = FontSlant::Italic;
    }
  }
  return record;
}

}  // namespace

void load_host_fonts(FontDatabase& db) {
  std::unique_ptr<FcConfig, FcDestroy> config{FcConfigCreate()};
  if (!config) return;
  if (load_configuration(config.get())) {
    FcConfigBuildFonts(config.get());
  } else {
    scan_standard_folders(config.get());
  }
  for (FcSetName set : {FcSetSystem, FcSetApplication}) {
    FcFontSet* fonts = FcConfigGetFonts(config.get(), set);
    if (fonts == nullptr) continue;
    for (int i = 0; i < fonts->nfont; ++i) {
      if (auto record = record_of(fonts->fonts[i])) db.add(std::move(*record));
    }
  }
}

}  // namespace veltrano::fonts
