from typing import Sequence, final

__all__ = [
    "Scene",
]

_RGBA = tuple[int, int, int, int]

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
