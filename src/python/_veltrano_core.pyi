from typing import Sequence, final

from typing_extensions import Buffer

__all__ = [
    "Scene",
    "set_sans_serif",
    "get_sans_serif",
    "set_mathtext_fontset",
    "get_mathtext_fontset",
    "resolved_font_name",
    "resolved_font_variants",
    "body_font_bytes",
]

_RGBA = tuple[int, int, int, int]
# A float64 buffer (such as a NumPy array) or any sequence of floats.
_Floats = Buffer | Sequence[float]

@final
class Scene:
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
    ) -> None: ...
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
    ) -> None: ...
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
    ) -> None: ...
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
    ) -> None: ...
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
    ) -> None: ...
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
    ) -> None: ...
    def end_group(self) -> None: ...

def set_sans_serif(families: Sequence[str]) -> None: ...
def get_sans_serif() -> list[str]: ...
def set_mathtext_fontset(name: str) -> None: ...
def get_mathtext_fontset() -> str: ...
def resolved_font_name() -> str: ...
def resolved_font_variants() -> list[tuple[str, str]]: ...
def body_font_bytes() -> bytes: ...
