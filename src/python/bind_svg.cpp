/*
 * to_svg writes the scene as a self-contained SVG string at the given image resolution, rendering
 * with the GIL released and returning a Python str.
 */
#include "python/bindings.hpp"
#include "python/boundary.hpp"
#include "python/result.hpp"

#include "svg/writer.hpp"

namespace veltrano::py {

namespace {

PyObject* to_svg(const core::Scene& scene, const Args& args) {
  const double dpi = args.get<double>(0, 200.0);
  // The scene is only read, through a const reference, while the GIL is released.
  const std::string document = without_gil([&] { return svg::to_svg(scene, dpi); });
  return to_str(document);
}

}  // namespace

const SceneMethodDef to_svg_method{
    {"to_svg",
     {{"dpi", "..."}},
     "Write the scene as a self-contained SVG document with its fonts embedded.\n"
     "\n"
     "Parameters:\n"
     "  dpi: the resolution of embedded images; 200.0 when omitted.\n"
     "\n"
     "Returns: the SVG document as str.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr,
    to_svg};

}  // namespace veltrano::py
