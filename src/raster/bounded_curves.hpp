#pragma once

// Curves astronomically larger than the page are cut down before they are flattened: the
// number of segments a curve flattens into grows with the square root of its device size, so
// a circle 1e14 pixels across would take minutes to flatten while the page sees a few pixels
// of it.

#include <optional>

#include <agg_path_storage.h>

#include "raster/draw.hpp"

namespace veltrano::raster {

// The path with every curve whose device control box leaves a generous box around the page
// (the page grown by twice its larger side and by `reach`, how far the drawing of the path
// extends beyond it in device pixels) cut down: split in halves until each piece either fits
// the box, and is kept as a curve, or lies wholly beyond one side of it, and is replaced by a
// line to its end. Pieces beyond the box stay beyond it and are closed off by the same
// points, so the page receives the pixels of the whole curve, flattened in pieces. None
// when no curve leaves the box: draw the path as it is.
std::optional<agg::path_storage> bound_curves(agg::path_storage& path, const Transform& transform,
                                              double page_width, double page_height,
                                              double reach);

}  // namespace veltrano::raster
