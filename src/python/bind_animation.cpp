/*
 * Exposes two Python functions that encode a sequence of scene objects as an animated GIF or APNG.
 * Each handler first reads its arguments by position and takes a shared borrow of every scene
 * through BorrowedScenes. It then renders all frames with the interpreter lock released and
 * returns the encoded file as bytes. The borrows are taken while the lock is still held, and they
 * last until the handler returns.
 */
#include "python/bindings.hpp"

#include "python/boundary.hpp"
#include "python/result.hpp"
#include "python/scene_object.hpp"

#include "raster/animation.hpp"

namespace veltrano::py {

namespace {

// Shared borrows of every scene, held while the lock is released.
struct BorrowedScenes {
  // One borrow per scene, in list order; each is held for as long as this object lives.
  std::vector<SceneBorrow> borrows;
  // Pointers to each scene's core::Scene, with scenes[i] matching borrows[i]; they point into
  // objects that the caller's SceneList keeps alive.
  std::vector<const core::Scene*> scenes;

  explicit BorrowedScenes(const SceneList& list) {
    // Sizes borrows once for the whole list before any borrow is taken.
    borrows.reserve(list.scenes.size());
    for (size_t i = 0; i < list.scenes.size(); ++i) {
      borrows.emplace_back(list.at(i), SceneBorrow::Kind::Shared);
      scenes.push_back(&list.at(i)->scene);
    }
  }
};

PyObject* scenes_to_gif(const Args& args) {
  const auto list = args.get<SceneList>(0);
  const double scale = args.get<double>(1);
  const auto delay_cs = args.get<uint16_t>(2);
  // The default true must agree with the "True" written for infinite in the FunctionDef below,
  // which is what Python callers see.
  const bool infinite = args.get<bool>(3, true);
  // Declared after list, so it is destroyed first: the borrows end before the list lets go of the
  // scene objects.
  const BorrowedScenes borrowed(list);
  const auto bytes = without_gil(
      [&] { return raster::scenes_to_gif(borrowed.scenes, scale, delay_cs, infinite); });
  return to_bytes(bytes);
}

PyObject* scenes_to_apng(const Args& args) {
  const auto list = args.get<SceneList>(0);
  const double dpi = args.get<double>(1);
  // Each frame is shown for delay_num / delay_den seconds, so 1 and 25 give 40 ms frames.
  const auto delay_num = args.get<uint16_t>(2);
  const auto delay_den = args.get<uint16_t>(3);
  const bool infinite = args.get<bool>(4, true);
  const BorrowedScenes borrowed(list);
  const auto bytes = without_gil([&] {
    return raster::scenes_to_apng(borrowed.scenes, dpi, delay_num, delay_den, infinite);
  });
  return to_bytes(bytes);
}

}  // namespace

// The argument names follow the positions scenes_to_gif reads: scenes 0, scale 1, delay_cs 2,
// infinite 3.
const FunctionDef scenes_to_gif_function{
    {"scenes_to_gif",
     {{"scenes"}, {"scale"}, {"delay_cs"}, {"infinite", "True"}},
     "Render the scenes as the frames of an animated GIF.\n"
     "\n"
     "Parameters:\n"
     "  scenes: a sequence of Scene objects, one per frame.\n"
     "  scale: device pixels per point.\n"
     "  delay_cs: the delay of every frame in hundredths of a second.\n"
     "  infinite: loop forever; False plays once.\n"
     "\n"
     "Returns: the GIF file as bytes.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when scenes is empty or a frame cannot be rendered; RuntimeError \"Already mutably "
     "borrowed\" while the scene is being changed."},
    scenes_to_gif};

const FunctionDef scenes_to_apng_function{
    {"scenes_to_apng",
     {{"scenes"}, {"dpi"}, {"delay_num"}, {"delay_den"}, {"infinite", "True"}},
     "Render the scenes as the frames of an animated PNG.\n"
     "\n"
     "Parameters:\n"
     "  scenes: a sequence of Scene objects, one per frame.\n"
     "  dpi: pixels per inch.\n"
     "  delay_num, delay_den: each frame is shown for delay_num / delay_den seconds.\n"
     "  infinite: loop forever; False plays once.\n"
     "\n"
     "Returns: the APNG file as bytes.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when scenes is empty or a frame cannot be rendered; RuntimeError \"Already mutably "
     "borrowed\" while the scene is being changed."},
    scenes_to_apng};

}  // namespace veltrano::py
