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
  const std::string document =
      without_gil([&] { return pdf::scene_to_pdf(scene, tagged, title, alt, dpi); });
  return to_bytes({reinterpret_cast<const uint8_t*>(document.data()), document.size()});
}

}  // namespace

const SceneMethodDef to_pdf_method{
    {"to_pdf",
     {{"tagged", "False"}, {"title", "None"}, {"alt", "None"}, {"dpi", "..."}},
     "Render the scene as a one-page PDF document with embedded, subsetted fonts. When tagged, "
     "the page is one Figure structure element with the alternate text alt (default "
     "\"figure\") and the document carries title, creator and language metadata. dpi "
     "(default 200.0) sets the resolution of embedded images.",
     "Scene"},
    nullptr, to_pdf};

}  // namespace veltrano::py
