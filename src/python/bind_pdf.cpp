/*
 * to_pdf renders the scene as a one-page PDF document. It reads the tagging options and the image
 * resolution, runs pdf::scene_to_pdf with the GIL released, and returns the finished document to
 * Python as bytes.
 */
#include "python/bindings.hpp"

#include "pdf/render.hpp"
#include "python/boundary.hpp"
#include "python/result.hpp"

namespace veltrano::py {

namespace {

PyObject* to_pdf(const core::Scene& scene, const Args& args) {
  const bool tagged = args.get<bool>(0, false);
  const auto title = args.optional<std::string>(1);
  const auto alt = args.optional<std::string>(2);
  const double dpi = args.get<double>(3, 200.0);
  // The GIL is released for the render. The scene is only read here, through a const reference.
  const std::string document =
      without_gil([&] { return pdf::scene_to_pdf(scene, tagged, title, alt, dpi); });
  // The std::string's characters are viewed as uint8_t over the same storage and size to build the
  // bytes object.
  return to_bytes({reinterpret_cast<const uint8_t*>(document.data()), document.size()});
}

}  // namespace

// The dpi default is written "..." in the signature; to_pdf falls back to 200.0.
const SceneMethodDef to_pdf_method{
    {"to_pdf",
     {{"tagged", "False"}, {"title", "None"}, {"alt", "None"}, {"dpi", "..."}},
     "Render the scene as a one-page PDF document with embedded, subsetted fonts.\n"
     "\n"
     "Parameters:\n"
     "  tagged: make a tagged PDF: the page is one Figure structure element and the "
     "document carries creator, language and title metadata; False ignores title and alt.\n"
     "  title: the document title of a tagged PDF; None sets no title.\n"
     "  alt: the alternate text of the figure in a tagged PDF; None for \"figure\".\n"
     "  dpi: the resolution of embedded images; 200.0 when omitted.\n"
     "\n"
     "Returns: the PDF file as bytes.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when the scene cannot be rendered; RuntimeError \"Already mutably borrowed\" while the "
     "scene is being changed.",
     "Scene"},
    nullptr, to_pdf};

}  // namespace veltrano::py
