from typing import Sequence, final

from typing_extensions import Buffer

__all__ = [
    "Scene",
    "Rect",
    "AxesLayout",
    "Layout",
    "nice_ticks",
    "cube_screen_bbox",
    "project3d",
    "solve_layout",
    "data_range",
    "positive_range",
    "paired_range",
    "offset_range",
    "histogram",
    "map_colors",
    "scenes_to_gif",
    "scenes_to_apng",
    "set_sans_serif",
    "get_sans_serif",
    "set_mathtext_fontset",
    "get_mathtext_fontset",
    "resolved_font_name",
    "resolved_font_variants",
    "body_font_bytes",
    "contour_lines",
    "contourf_image",
    "hist2d",
    "gaussian_kde",
    "hexbin",
    "colormap_table",
    "colormap_table_from_stops",
    "categorical_palette",
    "list_colormaps",
    "list_palettes",
    "colormap_rgba_lut",
    "srgb_to_oklab",
    "oklab_to_srgb",
    "srgb_to_oklch",
    "oklch_to_srgb",
    "srgb_to_lab",
    "lab_to_srgb",
    "srgb_to_xyz",
    "xyz_to_srgb",
    "srgb_to_linear",
    "linear_to_srgb",
    "srgb_to_cam16ucs",
    "cam16ucs_to_srgb",
    "cam16ucs_distance",
    "simulate_cvd",
    "cvd_safety_ratio",
    "perceptual_uniformity",
]

_RGBA = tuple[int, int, int, int]
# A float64 buffer (such as a NumPy array) or any sequence of floats.
_Floats = Buffer | Sequence[float]
_RGB = tuple[int, int, int]
_F3 = tuple[float, float, float]
_Bytes = bytes | bytearray | Sequence[int]
_Extent = tuple[float, float]
_CellBands = tuple[float, float, float, float, float, float, float, float, float]

@final
class Scene:
    """A scene under construction. It is a tree of vector drawing nodes in points (1/72 inch), y down, origin at the page's top-left.

    Drawing calls append to the current group if one is open, else to the scene root. A scene may be rendered any number of times, and drawing may continue after a render.

    Parameters:
      width, height: the page size in points.

    Returns: a new, empty Scene.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
    def __new__(cls, width: float, height: float) -> Scene: ...
    def add_path(
        self,
        points: Sequence[tuple[float, float]],
        stroke_color: _RGBA | None = None,
        stroke_width: float = 1.0,
        fill_color: _RGBA | None = None,
        close: bool = False,
        dash: Sequence[float] | None = None,
        cap: str = "butt",
        join: str = "round",
        fill_rule: str = "nonzero",
    ) -> None:
        """Append a polyline or polygon through the given points.

        Parameters:
          points: a sequence of (x, y) in points, in the current group's space.
          stroke_color: outline colour, an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; None draws no outline.
          stroke_width: outline width in points.
          fill_color: fill colour, an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; None leaves the inside empty.
          close: join the last point back to the first.
          dash: on/off dash lengths in points; None, or fewer than two entries, draws solid.
          cap: line ends: "butt", "round" or "square"; any other name is butt.
          join: corners: "miter", "round" or "bevel"; any other name is round.
          fill_rule: "nonzero" or "evenodd"; any other name is nonzero.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_band_xform(
        self,
        seq: _Floats,
        lo: _Floats,
        hi: _Floats,
        ax: float,
        bx: float,
        ay: float,
        by: float,
        fill_color: _RGBA,
        swap_axes: bool = False,
        x_scale: str = "linear",
        y_scale: str = "linear",
    ) -> None:
        """Fill the band between lo and hi along seq, mapping the data natively.

        The band runs over the shortest of the three arrays; non-finite points are skipped, and fewer than three drawable points add nothing.

        Parameters:
          seq: the positions along the band, a float64 buffer (such as a NumPy array) or a sequence of floats.
          lo, hi: the lower and upper edge at each position, each a float64 buffer (such as a NumPy array) or a sequence of floats.
          ax, bx, ay, by: the data-to-scene map: a data point (x, y) is drawn at (ax * fx(x) + bx, ay * fy(y) + by) points, fx and fy being the axis scales.
          fill_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha.
          swap_axes: put seq on the y axis and lo/hi on the x axis, for a vertical band.
          x_scale, y_scale: axis scales: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_line_xform(
        self,
        xs: _Floats,
        ys: _Floats,
        ax: float,
        bx: float,
        ay: float,
        by: float,
        stroke_color: _RGBA,
        stroke_width: float = 1.0,
        dash: Sequence[float] | None = None,
        cap: str = "round",
        join: str = "round",
        simplify: bool = True,
        simplify_threshold: float = 0.1,
        x_scale: str = "linear",
        y_scale: str = "linear",
    ) -> None:
        """Stroke a polyline through the data points, mapping the data natively.

        A non-finite point breaks the line into separate pieces.

        Parameters:
          xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of floats; the shorter one sets the length.
          ax, bx, ay, by: the data-to-scene map: a data point (x, y) is drawn at (ax * fx(x) + bx, ay * fy(y) + by) points, fx and fy being the axis scales.
          stroke_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha.
          stroke_width: line width in points.
          dash: on/off dash lengths in points; None, or fewer than two entries, draws solid.
          cap: line ends: "butt", "round" or "square"; any other name is butt.
          join: corners: "miter", "round" or "bevel"; any other name is round.
          simplify: merge runs of nearly collinear points before drawing.
          simplify_threshold: the width in points of the corridor points are merged within.
          x_scale, y_scale: axis scales: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_markers_xform(
        self,
        xs: _Floats,
        ys: _Floats,
        ax: float,
        bx: float,
        ay: float,
        by: float,
        marker: str,
        diameter: float,
        fill_color: _RGBA,
        edge_color: _RGBA | None = None,
        edge_width: float = 1.0,
        x_scale: str = "linear",
        y_scale: str = "linear",
    ) -> None:
        """Add one marker at every finite mapped data point, as a single node.

        Parameters:
          xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of floats; the shorter one sets the count.
          ax, bx, ay, by: the data-to-scene map: a data point (x, y) is drawn at (ax * fx(x) + bx, ay * fy(y) + by) points, fx and fy being the axis scales.
          marker: the shape: "^" and "v" triangles, "s" square, "D" diamond, "+" and "x" crosses; any other name is a circle.
          diameter: the marker size in points.
          fill_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha.
          edge_color: outline colour, an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; None draws no outline.
          edge_width: outline width in points.
          x_scale, y_scale: axis scales: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_markers_xform_colored(
        self,
        xs: _Floats,
        ys: _Floats,
        ax: float,
        bx: float,
        ay: float,
        by: float,
        marker: str,
        diameter: float,
        colors: Sequence[_RGBA],
        edge_color: _RGBA | None = None,
        edge_width: float = 1.0,
        x_scale: str = "linear",
        y_scale: str = "linear",
    ) -> None:
        """Like add_markers_xform with one fill colour per data point.

        Parameters:
          xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of floats.
          ax, bx, ay, by: the data-to-scene map: a data point (x, y) is drawn at (ax * fx(x) + bx, ay * fy(y) + by) points, fx and fy being the axis scales.
          marker: the shape: "^" and "v" triangles, "s" square, "D" diamond, "+" and "x" crosses; any other name is a circle.
          diameter: the marker size in points.
          colors: a sequence of fill colours, each an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; the shortest of xs, ys and colors sets the count.
          edge_color: outline colour, an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; None draws no outline.
          edge_width: outline width in points.
          x_scale, y_scale: axis scales: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_colormapped_image(
        self,
        values: _Floats,
        width: int,
        height: int,
        vmin: float,
        vmax: float,
        lut: _Bytes,
        origin_upper: bool,
        x: float,
        y: float,
        w: float,
        h: float,
        norm: str = "linear",
        flip_x: bool = False,
    ) -> None:
        """Colour-map a 2-D field natively and add it as an image filling the rectangle (x, y, w, h).

        Non-finite values become transparent.

        Parameters:
          values: width * height floats, row by row, a float64 buffer (such as a NumPy array) or a sequence of floats.
          width, height: the field's size in samples.
          vmin, vmax: the data values mapped to the first and last table entry.
          lut: a 1024-byte RGBA lookup table (as colormap_rgba_lut returns): entry i at bytes 4i to 4i + 3.
          origin_upper: True puts data row 0 at the top, False at the bottom.
          x, y, w, h: the destination rectangle in points.
          norm: the value scale: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.
          flip_x: mirror the columns, for an axis whose data runs right to left.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_image(
        self,
        rgba: _Bytes,
        width: int,
        height: int,
        x: float,
        y: float,
        w: float,
        h: float,
        flip_x: bool = False,
        flip_y: bool = False,
    ) -> None:
        """Add an RGBA image filling the destination rectangle (x, y, w, h).

        Parameters:
          rgba: width * height * 4 bytes, row by row from the top, straight alpha (bytes, bytearray or a sequence of ints).
          width, height: the image size in pixels.
          x, y, w, h: the destination rectangle in points.
          flip_x, flip_y: mirror the pixel grid, for an inverted axis.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_text(
        self,
        x: float,
        y: float,
        text: str,
        size: float,
        color: _RGBA = ...,
        font: str = "body",
    ) -> None:
        """Append a line of text with its baseline origin at (x, y).

        Parameters:
          x, y: the baseline origin in points.
          text: the text; characters the face lacks come from the fallback faces.
          size: the font size in points.
          color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; opaque black when omitted.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def add_math(
        self,
        x: float,
        y: float,
        text: str,
        size: float,
        color: _RGBA = ...,
        font: str = "body",
    ) -> None:
        """Typeset a label of plain text and TeX-like math between dollar signs, baseline origin at (x, y).

        Math is set with the math font set in force (set_mathtext_fontset); commands it does not know are drawn as their own letters (see math_unknown_commands).

        Parameters:
          x, y: the baseline origin in points.
          text: the label; math goes between unescaped dollar signs.
          size: the font size in points.
          color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; opaque black when omitted.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def measure_math(self, text: str, size: float, font: str = "body") -> tuple[float, float, float]:
        """Measure a label as add_math would typeset it.

        Parameters:
          text: the label; math goes between unescaped dollar signs.
          size: the font size in points.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: (width, ascent, depth) in points; depth is positive below the baseline.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def missing_glyphs(self, text: str, font: str = "body") -> list[str]:
        """The characters of the text that neither the selected face nor any fallback face can draw.

        They render as empty boxes, and the PDF text layer keeps only one of them, since they share a glyph.

        Parameters:
          text: the text to check.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: a list of one-character strings, once each in order of first occurrence.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def math_unknown_commands(self, text: str, size: float, font: str = "body") -> list[str]:
        """The names of the commands in the label's math that are not understood.

        Parameters:
          text: the label; math goes between unescaped dollar signs.
          size: the font size in points.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: a list of command names in order of occurrence; such commands are drawn as their own letters.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def begin_group(
        self,
        a: float,
        b: float,
        c: float,
        d: float,
        e: float,
        f: float,
        clip: tuple[float, float, float, float] | None = None,
        opacity: float = 1.0,
        clip_circle: tuple[float, float, float] | None = None,
    ) -> None:
        """Open a group with an affine transform, an optional clip and an opacity; later drawing calls go into it until end_group().

        A group is drawn only once it is closed.

        Parameters:
          a, b, c, d, e, f: the transform: a point (x, y) inside the group is drawn at (a*x + c*y + e, b*x + d*y + f) in the parent.
          clip: None, or a rectangle (x, y, w, h) in points in the group's own space.
          opacity: the group's opacity, 0.0 to 1.0, applied to its content as a whole.
          clip_circle: None, or a circle (cx, cy, r) in points in the group's own space.

        Returns: None.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a colour tuple that does not have four entries; ValueError for a clip tuple of the wrong length or groups nested too deeply; RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def end_group(self) -> None:
        """Close the innermost open group; does nothing when none is open.

        Returns: None.

        Raises: RuntimeError "Already borrowed" while the scene is being rendered.
        """
    def measure_text(self, text: str, size: float, font: str = "body") -> float:
        """The advance width of the text, shaped with the selected face alone.

        Parameters:
          text: the text to measure.
          size: the font size in points.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: the width in points.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def font_vmetrics(self, size: float, font: str = "body") -> tuple[float, float, float]:
        """Vertical metrics of the selected face.

        Parameters:
          size: the font size in points.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: (ascent, descent, line_gap) in points; the descent is positive below the baseline.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def text_decorations(
        self, size: float, font: str = "body"
    ) -> tuple[float, float, float, float]:
        """Underline and strike-out placement of the selected face.

        Parameters:
          size: the font size in points.
          font: the face: "body", "body-bold", "body-italic", "body-bolditalic" or "math" (any other name is "body").

        Returns: (underline_offset, underline_thickness, strikeout_offset, strikeout_thickness) in points, offsets from the baseline, positive downwards.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def to_pdf(
        self,
        tagged: bool = False,
        title: str | None = None,
        alt: str | None = None,
        dpi: float = ...,
    ) -> bytes:
        """Render the scene as a one-page PDF document with embedded, subsetted fonts.

        Parameters:
          tagged: make a tagged PDF: the page is one Figure structure element and the document carries creator, language and title metadata; False ignores title and alt.
          title: the document title of a tagged PDF; None sets no title.
          alt: the alternate text of the figure in a tagged PDF; None for "figure".
          dpi: the resolution of embedded images; 200.0 when omitted.

        Returns: the PDF file as bytes.

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError when the scene cannot be rendered; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def to_svg(self, dpi: float = ...) -> str:
        """Write the scene as a self-contained SVG document with its fonts embedded.

        Parameters:
          dpi: the resolution of embedded images; 200.0 when omitted.

        Returns: the SVG document as str.

        Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """
    def to_png(self, dpi: float = 200.0, transparent: bool = False) -> bytes:
        """Render the scene to a PNG image.

        Parameters:
          dpi: pixels per inch: the image is width * dpi / 72 by height * dpi / 72 pixels.
          transparent: leave the page transparent instead of white.

        Returns: the PNG file as bytes (8-bit RGBA).

        Raises: TypeError or OverflowError for an argument that does not convert; ValueError when the raster would exceed 4 GB; RuntimeError "Already mutably borrowed" while the scene is being changed.
        """

def set_sans_serif(families: Sequence[str]) -> None:
    """Set the sans-serif preference list the body font is resolved against.

    Text added afterwards uses the newly resolved faces; the built-in Liberation Sans serves when no listed family is installed.

    Parameters:
      families: a sequence of family names, most preferred first; an empty list restores the default ("Arial", "Helvetica", "Liberation Sans").

    Returns: None.

    Raises: TypeError or OverflowError for an argument that does not convert, including a single str given instead of a sequence.
    """
def get_sans_serif() -> list[str]:
    """The sans-serif preference list in force.

    Returns: a list of family names: the one set, or the default when none was set.

    Raises: nothing.
    """
def set_mathtext_fontset(name: str) -> None:
    """Choose the math font set used by add_math and measure_math.

    Parameters:
      name: "sans" (Fira Math) or "stix" (STIX Two Math), case-sensitive.

    Returns: None.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for any other name.
    """
def get_mathtext_fontset() -> str:
    """The math font set in force.

    Returns: "sans" or "stix".

    Raises: nothing.
    """
def resolved_font_name() -> str:
    """The family name of the regular body face that text is drawn with.

    Returns: the family name as str.

    Raises: nothing.
    """
def resolved_font_variants() -> list[tuple[str, str]]:
    """The family of each body face.

    Returns: four (selector, family) pairs for "body", "body-bold", "body-italic" and "body-bolditalic".

    Raises: nothing.
    """
def body_font_bytes() -> bytes:
    """The complete font file of the regular body face.

    Returns: the font file as bytes.

    Raises: nothing.
    """

@final
class Rect:
    """An axis-aligned rectangle `(x, y, w, h)` returned by [`solve_layout`]."""
    @property
    def x(self) -> float:
        """Left edge."""
    @property
    def y(self) -> float:
        """Top edge."""
    @property
    def w(self) -> float:
        """Width."""
    @property
    def h(self) -> float:
        """Height."""
    @property
    def x1(self) -> float:
        """Right edge, x + w."""
    @property
    def y1(self) -> float:
        """Bottom edge, y + h."""

@final
class AxesLayout:
    """Computed rectangles for one axes."""
    @property
    def cell(self) -> Rect:
        """The grid cell (or span of cells) the axes occupies."""
    @property
    def plot(self) -> Rect:
        """The plotting area inside the bands."""
    @property
    def title(self) -> Rect:
        """The title band at the top of the cell."""
    @property
    def xlabel(self) -> Rect:
        """The x-label band below the tick labels."""
    @property
    def ylabel(self) -> Rect:
        """The y-label band at the left of the cell."""
    @property
    def x_tick(self) -> Rect:
        """The x tick-label band below the plot."""
    @property
    def y_tick(self) -> Rect:
        """The y tick-label band left of the plot."""
    @property
    def cbar(self) -> Rect:
        """The colorbar band: at the right edge of the cell, or below the x-label band when cbar_h > 0."""

@final
class Layout:
    """The full solved figure layout."""
    @property
    def axes(self) -> list[AxesLayout]:
        """One AxesLayout per axes, in the order of the cells."""
    @property
    def suptitle(self) -> Rect:
        """The figure title band across the top."""
    @property
    def legend(self) -> Rect:
        """The legend band down the right side."""

def nice_ticks(vmin: float, vmax: float, max_ticks: int = 7) -> list[tuple[float, str]]:
    """Locate nice axis ticks for [vmin, vmax].

    Parameters:
      vmin, vmax: the axis range.
      max_ticks: the largest number of ticks wanted.

    Returns: a list of (value, label) pairs, values increasing.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def cube_screen_bbox(elev: float, azim: float) -> tuple[float, float, float, float]:
    """Bounding box of the unit cube's eight corners projected through the camera.

    The caller needs it to work out the device scale before any vertex can be projected.

    Parameters:
      elev, azim: the camera's elevation and azimuth in degrees.

    Returns: (min_x, max_x, min_y, max_y) in camera-plane units.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def project3d(
    xs: _Floats,
    ys: _Floats,
    zs: _Floats,
    elev: float,
    azim: float,
    xmin: float,
    xspan: float,
    ymin: float,
    yspan: float,
    zmin: float,
    zspan: float,
    ccx: float,
    ccy: float,
    scx: float,
    scy: float,
    scale: float,
) -> tuple[list[float], list[float], list[float]]:
    """Project data-space vertices to the scene through the 3-D camera in one pass.

    The 3-D analogue of add_line_xform's native transform.

    Parameters:
      xs, ys, zs: the vertices, each a float64 buffer (such as a NumPy array) or a sequence of floats; the shortest sets the count.
      elev, azim: the camera's elevation and azimuth in degrees.
      xmin, xspan, ymin, yspan, zmin, zspan: the data box, mapped onto the unit cube.
      ccx, ccy: the scene point (points) the camera-plane centre goes to.
      scx, scy: the camera-plane centre.
      scale: points per camera-plane unit.

    Returns: (device_x, device_y, depth) lists parallel to the inputs; non-finite input stays non-finite.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def solve_layout(
    width: float,
    height: float,
    nrows: int,
    ncols: int,
    cells: Sequence[_CellBands],
    outer_margin: float = 5.0,
    hspace: float = 0.0,
    wspace: float = 0.0,
    suptitle_h: float = 0.0,
    legend_w: float = 0.0,
    spans: Sequence[tuple[int, int, int, int]] | None = None,
    width_ratios: Sequence[float] | None = None,
    height_ratios: Sequence[float] | None = None,
) -> Layout:
    """Solve the figure's grid layout in one pass.

    Parameters:
      width, height: the figure size in points.
      nrows, ncols: the grid shape.
      cells: one 9-tuple of band sizes in points per axes, row-major: (title_h, xlabel_h, ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, left_reserve_w, right_reserve_w); cbar_h reserves a colorbar beneath the plot instead of the one beside it that cbar_w reserves.
      outer_margin: the margin around the figure in points.
      hspace, wspace: the gaps between rows and between columns in points.
      suptitle_h: the height of a figure title band in points.
      legend_w: the width of a figure legend band on the right in points.
      spans: None, or one (row, col, rowspan, colspan) per axes.
      width_ratios, height_ratios: None, or relative column widths and row heights.

    Returns: a Layout with every reserved rectangle.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a cell tuple without nine entries or a span tuple without four.
    """
def data_range(values: _Floats) -> _Extent | None:
    """Finite minimum and maximum of values, so that autoscaling ignores NaN and infinities.

    Parameters:
      values: a float64 buffer (such as a NumPy array) or a sequence of floats.

    Returns: (lo, hi), or None when nothing is finite.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def positive_range(values: _Floats) -> _Extent | None:
    """Like data_range, restricted to strictly positive values, for log-family scales.

    Parameters:
      values: a float64 buffer (such as a NumPy array) or a sequence of floats.

    Returns: (lo, hi), or None when no value is finite and positive.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def paired_range(xs: _Floats, ys: _Floats) -> tuple[_Extent, _Extent] | None:
    """The extent of the vertices whose both coordinates are finite.

    Vertices are scanned rather than the two arrays independently, so a point such as (100.0, NaN), which is not drawn, does not stretch the x axis.

    Parameters:
      xs, ys: the vertices' coordinates, each a float64 buffer (such as a NumPy array) or a sequence of floats.

    Returns: ((xlo, xhi), (ylo, yhi)), or None when no vertex is finite.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def offset_range(
    values: _Floats, offsets: _Floats, two_sided: bool = True
) -> _Extent | None:
    """Finite extent of values[i] + offsets[i] and, when two_sided, values[i] - offsets[i], without materialising either sequence.

    Parameters:
      values: the bases, a float64 buffer (such as a NumPy array) or a sequence of floats.
      offsets: the offsets, a float64 buffer (such as a NumPy array) or a sequence of floats.
      two_sided: include values - offsets too (error bars); False for bars that run from their base to base + height only.

    Returns: (lo, hi), or None when nothing is finite.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def histogram(
    values: _Floats,
    bins: int,
    range: tuple[float, float] | None = None,
    density: bool = False,
) -> tuple[list[float], list[float]]:
    """Count values into equal-width bins.

    Parameters:
      values: a float64 buffer (such as a NumPy array) or a sequence of floats; non-finite values are skipped.
      bins: the number of bins (0 counts as 1).
      range: None for the finite minimum and maximum of values, or (lo, hi); values outside it are skipped, and hi belongs to the last bin.
      density: divide the counts so that the histogram's area is 1.

    Returns: (edges, counts): bins + 1 edge floats and bins count floats.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def contour_lines(
    values: _Floats, w: int, h: int, levels: _Floats
) -> list[tuple[int, bool, list[tuple[float, float]]]]:
    """Trace the contour lines of a grid of values at each level.

    Parameters:
      values: w * h floats, row by row, a float64 buffer (such as a NumPy array) or a sequence of floats; cells with a non-finite corner are skipped.
      w, h: the grid size; grid point (i, j) is at x = i, y = j.
      levels: the contour levels, a float64 buffer (such as a NumPy array) or a sequence of floats.

    Returns: a list of (level_index, closed, points) tuples, points being a list of (x, y) in grid units and level_index the position of the level in levels.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when values holds fewer than w * h floats.
    """
def contourf_image(
    values: _Floats,
    w: int,
    h: int,
    edges: _Floats,
    band_lut: bytes | bytearray | Sequence[int],
    upsample: int,
) -> tuple[bytes, int, int]:
    """Paint filled contour bands of a grid of values into an RGBA image.

    Parameters:
      values: w * h floats, row by row, a float64 buffer (such as a NumPy array) or a sequence of floats.
      w, h: the grid size.
      edges: the band boundaries in ascending order (n edges make n - 1 bands), a float64 buffer (such as a NumPy array) or a sequence of floats.
      band_lut: 4 bytes (r, g, b, a) per band, straight alpha.
      upsample: image pixels per grid step.

    Returns: (rgba, width, height): the image as bytes, 4 per pixel, rows from the top.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when values holds fewer than w * h floats; MemoryError when the image would exceed 4 GB.
    """
def hist2d(
    xs: _Floats,
    ys: _Floats,
    nx: int,
    ny: int,
    xlo: float,
    xhi: float,
    ylo: float,
    yhi: float,
) -> list[float]:
    """Count the points (xs[i], ys[i]) into an nx by ny grid of bins.

    Parameters:
      xs, ys: the points' coordinates, each a float64 buffer (such as a NumPy array) or a sequence of floats; non-finite points are skipped.
      nx, ny: the number of bins along x and y.
      xlo, xhi, ylo, yhi: the binned box; points outside it are skipped, the upper edges belong to the last bins.

    Returns: a flat list of nx * ny counts, bin (ix, iy) at iy * nx + ix.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when nx or ny is 0; MemoryError when the grid would exceed 4 GB.
    """
def gaussian_kde(
    samples: Sequence[float], grid: Sequence[float], bandwidth: float
) -> list[float]:
    """Gaussian kernel density estimate of samples, evaluated at every grid point.

    Parameters:
      samples: a sequence of floats.
      grid: the points to evaluate at, a sequence of floats.
      bandwidth: the kernel's standard deviation; 0 or less chooses one by Scott's rule.

    Returns: a list of densities, one per grid point (zeros when there is no sample).

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def hexbin(
    xs: _Floats,
    ys: _Floats,
    gridsize: int,
    xlo: float,
    xhi: float,
    ylo: float,
    yhi: float,
) -> list[tuple[float, float, float]]:
    """Count points into a hexagonal grid of two interleaved lattices.

    Parameters:
      xs, ys: the points' coordinates, each a float64 buffer (such as a NumPy array) or a sequence of floats; non-finite points are skipped.
      gridsize: the number of hexagons along x.
      xlo, xhi, ylo, yhi: the binned box.

    Returns: a list of (x, y, count) tuples, one per hexagon including empty ones, x and y being the hexagon's centre.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def map_colors(values: _Floats, lut: _Bytes, vmin: float, vmax: float, norm: str) -> list[_RGBA]:
    """Map every value through the norm onto an RGBA lookup table.

    Parameters:
      values: a float64 buffer (such as a NumPy array) or a sequence of floats.
      lut: a 1024-byte RGBA lookup table (as colormap_rgba_lut returns).
      vmin, vmax: the values mapped to the first and last entry.
      norm: the value scale: "linear", "log", "symlog", "symlog:<threshold>" or "logit"; any other name is linear.

    Returns: a list of (r, g, b, a) tuples of ints 0-255, one per value.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def scenes_to_gif(scenes: Sequence[Scene], scale: float, delay_cs: int, infinite: bool = True) -> bytes:
    """Render the scenes as the frames of an animated GIF.

    Parameters:
      scenes: a sequence of Scene objects, one per frame.
      scale: device pixels per point.
      delay_cs: the delay of every frame in hundredths of a second.
      infinite: loop forever; False plays once.

    Returns: the GIF file as bytes.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when scenes is empty or a frame cannot be rendered; RuntimeError "Already mutably borrowed" while the scene is being changed.
    """
def scenes_to_apng(
    scenes: Sequence[Scene], dpi: float, delay_num: int, delay_den: int, infinite: bool = True
) -> bytes:
    """Render the scenes as the frames of an animated PNG.

    Parameters:
      scenes: a sequence of Scene objects, one per frame.
      dpi: pixels per inch.
      delay_num, delay_den: each frame is shown for delay_num / delay_den seconds.
      infinite: loop forever; False plays once.

    Returns: the APNG file as bytes.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when scenes is empty or a frame cannot be rendered; RuntimeError "Already mutably borrowed" while the scene is being changed.
    """
def colormap_table(name: str) -> list[_RGB] | None:
    """A built-in colormap's exact 256-entry RGB table.

    Parameters:
      name: the colormap name; a "_r" suffix reverses the table.

    Returns: a list of 256 (r, g, b) tuples of ints 0-255, or None when the name is not registered.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def colormap_table_from_stops(stops: Sequence[tuple[float, _RGB]], space: str) -> list[_RGB]:
    """Build a 256-entry RGB table from colour stops.

    Parameters:
      stops: a non-empty sequence of (position, (r, g, b)) with positions from 0.0 to 1.0 and ints 0-255.
      space: the interpolation space: "oklab", "lab", "linear" or "srgb"; any other name is oklab.

    Returns: a list of 256 (r, g, b) tuples.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def categorical_palette(name: str) -> list[_RGB] | None:
    """A built-in categorical palette's colours.

    Parameters:
      name: the palette name (see list_palettes).

    Returns: a list of (r, g, b) tuples of ints 0-255, or None when the name is not registered.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def list_colormaps(category: str | None = None) -> list[str]:
    """Names of the built-in continuous colormaps.

    Parameters:
      category: None for all, or "sequential", "diverging", "cyclic", "perceptually_uniform" or "miscellaneous"; an unknown category gives an empty list.

    Returns: a list of names.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
def list_palettes() -> list[str]:
    """Names of the built-in categorical palettes.

    Returns: a list of names.

    Raises: nothing.
    """
def colormap_rgba_lut(table: Sequence[_RGB], alpha: float) -> bytes:
    """A draw-ready RGBA lookup table from a 256-entry RGB table, every entry with the same alpha.

    Parameters:
      table: 256 (r, g, b) tuples of ints 0-255.
      alpha: the opacity, 0.0 to 1.0.

    Returns: 1024 bytes: entry i at bytes 4i to 4i + 3 as r, g, b, a.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError when table does not have exactly 256 entries.
    """
def srgb_to_oklab(rgb: _RGB) -> _F3:
    """Oklab of an sRGB colour.

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (L, a, b) floats: L from 0 to 1, a and b roughly -0.4 to 0.4.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def oklab_to_srgb(lab: _F3) -> _RGB:
    """sRGB of an Oklab colour.

    Parameters:
      lab: an (L, a, b) tuple of floats.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def srgb_to_oklch(rgb: _RGB) -> _F3:
    """Oklch of an sRGB colour.

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (L, C, h) floats: L from 0 to 1, chroma C >= 0, hue h in degrees.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def oklch_to_srgb(lch: _F3) -> _RGB:
    """sRGB of an Oklch colour.

    Parameters:
      lch: an (L, C, h) tuple of floats, h in degrees.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def srgb_to_lab(rgb: _RGB) -> _F3:
    """CIELAB (D65) of an sRGB colour.

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (L*, a*, b*) floats, L* from 0 to 100.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def lab_to_srgb(lab: _F3) -> _RGB:
    """sRGB of a CIELAB (D65) colour.

    Parameters:
      lab: an (L*, a*, b*) tuple of floats.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def srgb_to_xyz(rgb: _RGB) -> _F3:
    """CIE 1931 XYZ (D65) of an sRGB colour.

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (X, Y, Z) floats, Y from 0 to 1.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def xyz_to_srgb(xyz: _F3) -> _RGB:
    """sRGB of a CIE 1931 XYZ (D65) colour.

    Parameters:
      xyz: an (X, Y, Z) tuple of floats, Y from 0 to 1.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def srgb_to_linear(rgb: _RGB) -> _F3:
    """Linear-light components of an sRGB colour.

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (r, g, b) floats from 0 to 1.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def linear_to_srgb(rgb: _F3) -> _RGB:
    """sRGB encoding of linear-light components.

    Parameters:
      rgb: an (r, g, b) tuple of floats from 0 to 1.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def srgb_to_cam16ucs(rgb: _RGB) -> _F3:
    """CAM16-UCS of an sRGB colour under fixed viewing conditions (D65 white, adapting luminance 40 cd/m2, background Y 20, average surround).

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.

    Returns: (J', M', h) floats, h in degrees.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def cam16ucs_to_srgb(ucs: _F3) -> _RGB:
    """sRGB of a CAM16-UCS colour.

    Parameters:
      ucs: a (J', M', h) tuple of floats, h in degrees.

    Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per channel.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def cam16ucs_distance(a: _RGB, b: _RGB) -> float:
    """Perceptual distance between two sRGB colours, in CAM16-UCS.

    Parameters:
      a, b: (r, g, b) tuples of ints 0-255.

    Returns: the distance as a float (0.0 for equal colours).

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for a tuple without three entries.
    """
def simulate_cvd(rgb: _RGB, kind: str) -> _RGB:
    """The colour as seen with a colour-vision deficiency (Machado, Oliveira and Fernandes 2009).

    Parameters:
      rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.
      kind: "protanopia", "deuteranopia" or "tritanopia", case-sensitive.

    Returns: an (r, g, b) tuple of ints 0-255.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for an unknown kind.
    """
def cvd_safety_ratio(table: Sequence[_RGB], kind: str) -> float:
    """Worst-case distinguishability of a colormap table under a colour-vision deficiency.

    Parameters:
      table: a sequence of (r, g, b) tuples of ints 0-255, such as colormap_table returns.
      kind: "protanopia", "deuteranopia" or "tritanopia", case-sensitive.

    Returns: a float: 1.0 when unaffected, near 0.0 when some pair becomes indistinguishable.

    Raises: TypeError or OverflowError for an argument that does not convert; ValueError for an unknown kind.
    """
def perceptual_uniformity(table: Sequence[_RGB]) -> float:
    """Roughness of a colormap table's steps in CAM16-UCS.

    Parameters:
      table: a sequence of (r, g, b) tuples of ints 0-255.

    Returns: a float: 0.0 when every step looks equally large.

    Raises: TypeError or OverflowError for an argument that does not convert.
    """
