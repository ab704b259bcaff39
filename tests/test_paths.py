"""Scene building with paths and groups, observed through the rendered page."""

import io

import numpy as np
import pytest
from PIL import Image

from _veltrano_core import Scene

RED = (255, 0, 0, 255)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
FULL_PAGE = [(0, 0), (72, 0), (72, 72), (0, 72)]


def pixels(scene):
    return np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGBA"))


def square(scene, x, y, size, color):
    scene.add_path([(x, y), (x + size, y), (x + size, y + size), (x, y + size)],
                   fill_color=color, close=True)


def test_group_opacity_applies_to_the_group_as_a_whole():
    scene = Scene(72, 72)
    scene.begin_group(1, 0, 0, 1, 0, 0, opacity=0.5)
    square(scene, 10, 10, 30, RED)
    square(scene, 25, 25, 30, RED)
    scene.end_group()
    image = pixels(scene)
    alone, overlap = image[15, 15], image[30, 30]
    assert tuple(overlap) == tuple(alone)
    assert alone[0] == 255 and 120 <= alone[1] <= 135


def test_content_of_a_group_never_closed_is_not_drawn():
    scene = Scene(72, 72)
    square(scene, 0, 0, 20, BLACK)
    scene.begin_group(1, 0, 0, 1, 0, 0)
    square(scene, 40, 40, 20, BLACK)
    image = pixels(scene)
    assert tuple(image[10, 10]) == BLACK
    assert tuple(image[50, 50]) == WHITE


def test_group_transform_maps_local_to_parent():
    scene = Scene(72, 72)
    scene.begin_group(2, 0, 0, 2, 30, 10)  # scale by 2, then move by (30, 10)
    square(scene, 0, 0, 10, BLACK)
    scene.end_group()
    image = pixels(scene)
    assert tuple(image[20, 40]) == BLACK  # local (5, 5) lands on (40, 20)
    assert tuple(image[5, 5]) == WHITE
    assert tuple(image[35, 55]) == WHITE


def test_clip_circle_wins_over_clip_rect():
    scene = Scene(72, 72)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 10, 10), clip_circle=(36, 36, 20))
    scene.add_path(FULL_PAGE, fill_color=BLACK, close=True)
    scene.end_group()
    image = pixels(scene)
    assert tuple(image[36, 36]) == BLACK  # inside the circle, outside the rectangle
    assert tuple(image[5, 5]) == WHITE    # inside the rectangle, outside the circle
    assert tuple(image[36, 60]) == WHITE


def test_close_strokes_the_closing_edge():
    def triangle(close):
        scene = Scene(72, 72)
        scene.add_path([(10, 10), (60, 10), (60, 60)], stroke_color=BLACK, stroke_width=4,
                       close=close)
        return pixels(scene)

    on_closing_edge = (35, 35)  # the diagonal from (60, 60) back to (10, 10)
    assert tuple(triangle(True)[on_closing_edge]) == BLACK
    assert tuple(triangle(False)[on_closing_edge]) == WHITE


@pytest.mark.parametrize(
    "failing_call",
    [
        lambda s: s.add_path(FULL_PAGE, fill_color=BLACK, fill_rule=3),
        lambda s: s.add_path(FULL_PAGE, fill_color=BLACK, dash=[1, "x"]),
        lambda s: s.add_path(FULL_PAGE, stroke_color=BLACK, stroke_width=2.0, unknown=1),
        lambda s: s.begin_group(1, 0, 0, 1, 0, 0, opacity=0.5, clip_circle=(1, 2)),
        lambda s: s.begin_group(1, 0, 0, 1, 0, 0, clip=[0, 0, 1, 1]),
    ],
)
def test_failed_calls_leave_the_scene_unchanged(failing_call):
    baseline = Scene(72, 72)
    square(baseline, 10, 10, 20, RED)
    square(baseline, 40, 40, 20, RED)

    scene = Scene(72, 72)
    square(scene, 10, 10, 20, RED)
    with pytest.raises((TypeError, ValueError)):
        failing_call(scene)
    square(scene, 40, 40, 20, RED)  # lands at the root: no group was opened
    assert np.array_equal(pixels(scene), pixels(baseline))


def test_group_nesting_is_bounded_and_the_deepest_tree_renders_everywhere():
    scene = Scene(20, 20)
    depth = 0
    while True:
        try:
            scene.begin_group(1, 0, 0, 1, 0, 0)
        except ValueError as error:
            assert str(error) == f"groups can be nested at most {depth} deep"
            break
        depth += 1
    assert depth >= 1000
    square(scene, 0, 0, 20, BLACK)
    for _ in range(depth):
        scene.end_group()
    assert tuple(pixels(scene)[10, 10]) == BLACK
    assert scene.to_svg().count("<g") >= depth
    assert scene.to_pdf().startswith(b"%PDF")
