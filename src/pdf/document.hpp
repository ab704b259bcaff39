#pragma once

// A one-page PDF document built in memory: a drawing surface in the page's y-down coordinates
// with a state stack, fonts, images, form objects, tagging and metadata, then serialization.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/scene.hpp"
#include "pdf/font_embed.hpp"
#include "pdf/objects.hpp"
#include "pdf/types.hpp"

namespace veltrano::pdf {

using FontId = size_t;
using ImageId = size_t;
using FormId = size_t;

struct Metadata {
  std::optional<std::string> title;
  std::string creator;
  std::string language;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The single page; user space has its origin at the top-left and y pointing down.
  void start_page(float width, float height);

  // State stack: each push is undone by one pop, in reverse order.
  void push_transform(const Transform& t);
  void push_clip(const Path& path, core::FillRule rule);
  // The content drawn until the matching pop is composited as one isolated group with this
  // constant alpha; an alpha of 1 or more paints it directly.
  void push_opacity(float alpha);
  void pop();

  void set_fill(std::optional<Fill> fill);
  void set_stroke(std::optional<Stroke> stroke);
  // Fills, then strokes, with the current fill and stroke.
  void draw_path(const Path& path);

  // Nothing when the bytes are not a usable font.
  std::optional<FontId> load_font(const core::SharedBytes& bytes, uint32_t index);
  // Shows the glyphs from `origin` with the current fill; `text` is the run's text, which the
  // records' ranges index.
  void draw_glyphs(float x, float y, FontId font, float size, std::span<const GlyphRecord> glyphs,
                   std::string_view text);

  // Straight-alpha RGBA8, rows top to bottom; rgba.size() must be width·height·4.
  ImageId create_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);
  // Draws the image into the rectangle (0, 0)–(width, height) of user space.
  void draw_image(ImageId image, float width, float height);

  // Content drawn between these two calls goes into a form object instead of the page.
  void start_form();
  FormId finish_form();
  void draw_form(FormId form);

  // One marked-content section tagged as a figure (only one per page).
  void start_tagged();
  void end_tagged();
  // A structure tree with one Figure element holding the tagged section.
  void set_figure_structure(std::string alt);

  void set_metadata(Metadata metadata);

  // The file's bytes. Open pushes and forms are closed first.
  std::string finish();

 private:
  struct Frame;
  struct GraphicsState;
  struct Push;

  Frame& frame();
  GraphicsState& state();
  void open_frame(int kind);
  void put_path(const Path& path);
  void include_in_bounds(const Path& path, float stroke_extent);
  void apply_fill(const Fill& fill);
  void apply_stroke(const Stroke& stroke, const Path& path);
  void apply_alpha(std::optional<float> fill_alpha, std::optional<float> stroke_alpha);
  std::string ext_gstate_name(int fill_milli, int stroke_milli);
  ObjRef write_form(const Frame& frame, std::string_view extra_entries, const double bbox[4]);

  // The steps of finish(); the write_ ones add objects and return the catalog entries (or the
  // object) that refer to them.
  void close_open_frames();
  std::string resource_dictionary() const;
  std::string page_dictionary(ObjRef pages, ObjRef contents) const;
  std::string write_structure_tree(const std::string& alt);
  std::string write_metadata_stream(const Metadata& metadata);
  ObjRef write_info_dictionary(const Metadata& metadata);

  ObjectStore store_;
  ObjRef resources_;
  ObjRef page_;
  float page_width_ = 0, page_height_ = 0;
  bool page_started_ = false;
  core::Affine ctm_;  // user space to default page space, to size transparency groups
  std::vector<std::unique_ptr<Frame>> frames_;
  std::vector<Push> pushes_;
  std::optional<Fill> fill_;
  std::optional<Stroke> stroke_;

  struct FontEntry {
    std::unique_ptr<EmbeddedFont> font;
    ObjRef ref;
  };
  std::vector<FontEntry> fonts_;
  std::vector<ObjRef> xobjects_;  // images and forms; resource name "X" + index
  std::vector<ImageId> image_xobject_;
  std::vector<FormId> form_xobject_;
  std::vector<std::pair<int, int>> ext_gstates_;  // (fill, stroke) alpha in thousandths
  std::unordered_map<int, size_t> ext_gstate_index_;

  std::optional<std::string> figure_alt_;
  std::optional<Metadata> metadata_;
};

}  // namespace veltrano::pdf
