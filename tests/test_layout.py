"""solve_layout and its read-only result classes Rect, AxesLayout and Layout."""

import math

import pytest

from _veltrano_core import AxesLayout, Layout, Rect, solve_layout

ZERO = (0.0,) * 9
RECTS = ["cell", "plot", "title", "xlabel", "ylabel", "x_tick", "y_tick", "cbar"]


def bands(title_h=0, xlabel_h=0, ylabel_w=0, x_tick_h=0, y_tick_w=0, cbar_w=0, cbar_h=0,
          left_reserve_w=0, right_reserve_w=0):
    return (title_h, xlabel_h, ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, left_reserve_w,
            right_reserve_w)


def xywh(rect):
    return (rect.x, rect.y, rect.w, rect.h)


def test_two_columns_with_a_gap():
    layout = solve_layout(100, 50, 1, 2, [ZERO, ZERO], outer_margin=0, wspace=10)
    cells = [xywh(a.cell) for a in layout.axes]
    assert cells == [(0, 0, 45, 50), (55, 0, 45, 50)]


def test_bands_around_the_plot():
    cell = bands(title_h=10, xlabel_h=8, ylabel_w=6, x_tick_h=5, y_tick_w=12, cbar_w=20,
                 right_reserve_w=4)
    [a] = solve_layout(200, 100, 1, 1, [cell], outer_margin=5, suptitle_h=15).axes
    assert xywh(a.cell) == (5, 20, 190, 75)
    assert xywh(a.plot) == (23, 30, 190 + 5 - 20 - 4 - 23, 75 - 10 - 8 - 5)
    assert xywh(a.title) == (5, 20, 190, 10)
    assert xywh(a.ylabel) == (5, 20, 6, 75)
    assert xywh(a.y_tick) == (11, 30, 12, a.plot.h)
    assert xywh(a.x_tick) == (23, a.plot.y1, a.plot.w, 5)
    assert xywh(a.xlabel) == (23, a.plot.y1 + 5, a.plot.w, 8)
    assert xywh(a.cbar) == (175, 20, 20, 75)


def test_horizontal_colorbar_still_narrows_the_plot():
    plain = solve_layout(200, 100, 1, 1, [bands(x_tick_h=5, xlabel_h=8)], outer_margin=0).axes[0]
    both = solve_layout(200, 100, 1, 1, [bands(x_tick_h=5, xlabel_h=8, cbar_w=20, cbar_h=12)],
                        outer_margin=0).axes[0]
    assert both.plot.w == plain.plot.w - 20
    assert both.plot.h == plain.plot.h - 12
    assert xywh(both.cbar) == (both.plot.x, both.plot.y1 + 5 + 8, both.plot.w, 12)


def test_nan_cbar_h_gives_the_vertical_colorbar():
    [a] = solve_layout(100, 100, 1, 1, [bands(cbar_w=10, cbar_h=math.nan)], outer_margin=0).axes
    assert (a.cbar.x, a.cbar.w, a.cbar.h) == (90, 10, 100)


@pytest.mark.parametrize("reserve, plot_x", [(5, 16), (30, 34)])
def test_left_reserve_moves_only_the_plot(reserve, plot_x):
    [a] = solve_layout(100, 100, 1, 1, [bands(ylabel_w=4, y_tick_w=12, left_reserve_w=reserve)],
                       outer_margin=0).axes
    assert a.plot.x == plot_x
    assert (a.y_tick.x, a.y_tick.w) == (4, 12)


@pytest.mark.parametrize("ratios", [[1], [1, 0], [1, -2], [1, math.nan], [1, math.inf], [1, 2, 3]])
def test_bad_ratios_give_equal_columns(ratios):
    layout = solve_layout(100, 50, 1, 2, [ZERO] * 2, outer_margin=0, width_ratios=ratios)
    assert [a.cell.w for a in layout.axes] == [50, 50]


def test_ratios_divide_the_tracks():
    layout = solve_layout(100, 90, 2, 2, [ZERO] * 4, outer_margin=0, width_ratios=[1, 3],
                          height_ratios=[2, 1], hspace=0)
    assert [xywh(a.cell) for a in layout.axes] == [
        (0, 0, 25, 60), (25, 0, 75, 60), (0, 60, 25, 30), (25, 60, 75, 30)]


@pytest.mark.parametrize("nrows, ncols, count", [(0, 3, 3), (2, 0, 2), (0, 0, 1)])
def test_zero_rows_or_columns_count_as_one(nrows, ncols, count):
    assert len(solve_layout(90, 60, nrows, ncols, []).axes) == count


def test_figure_smaller_than_the_margins():
    layout = solve_layout(8, 8, 1, 2, [ZERO, ZERO], outer_margin=5, suptitle_h=3)
    assert all(a.cell.w == 0 for a in layout.axes)
    assert xywh(layout.suptitle) == (5, 5, 0, 3)


def test_suptitle_and_legend_bands():
    layout = solve_layout(200, 100, 1, 1, [ZERO], outer_margin=5, suptitle_h=10, legend_w=30)
    assert xywh(layout.suptitle) == (5, 5, 190, 10)
    assert xywh(layout.legend) == (165, 15, 30, 80)
    assert xywh(layout.axes[0].cell) == (5, 15, 160, 80)


@pytest.mark.parametrize(
    "spans, cells",
    [
        ([(0, 0, 1, 2)], [(0, 0, 100, 50)]),
        ([(5, 5, 3, 3)], [(50, 50, 50, 50)]),
        ([(1, 0, 0, 0)], [(0, 50, 50, 50)]),
        ([], []),
    ],
)
def test_spans_are_clamped_into_the_grid(spans, cells):
    layout = solve_layout(100, 100, 2, 2, [ZERO], outer_margin=0, spans=spans)
    assert [xywh(a.cell) for a in layout.axes] == cells


def test_missing_cells_get_zero_bands():
    layout = solve_layout(100, 100, 1, 2, [bands(title_h=10)], outer_margin=0)
    second = layout.axes[1]
    assert xywh(second.cell)[:2] == xywh(second.plot)[:2] == xywh(second.title)[:2]
    assert second.title.h == 0
    assert layout.axes[0].plot.y == 10


def test_attribute_reads_return_fresh_copies():
    layout = solve_layout(100, 100, 1, 1, [ZERO])
    assert layout.axes is not layout.axes
    assert layout.axes[0] is not layout.axes[0]
    assert layout.suptitle is not layout.suptitle
    a = layout.axes[0]
    assert all(isinstance(getattr(a, name), Rect) for name in RECTS)
    assert isinstance(a, AxesLayout) and isinstance(layout, Layout)


def test_rect_derived_edges():
    [a] = solve_layout(100, 60, 1, 1, [ZERO], outer_margin=3).axes
    assert (a.cell.x1, a.cell.y1) == (97, 57)


@pytest.mark.parametrize(
    "margin, width, suptitle_h, text",
    [
        (0, 10, 5, "Rect(x=0.00, y=0.00, w=10.00, h=5.00)"),
        (-0.5, 1, 1e6, "Rect(x=-0.50, y=-0.50, w=2.00, h=1000000.00)"),
        # 0.125 is a binary tie (to even); 2.675 is stored just below the tie.
        (0.125, 10.25, 2.675, "Rect(x=0.12, y=0.12, w=10.00, h=2.67)"),
    ],
)
def test_rect_repr(margin, width, suptitle_h, text):
    # The suptitle band is (m, m, width - 2m, suptitle_h).
    layout = solve_layout(width, 100, 1, 1, [], outer_margin=margin, suptitle_h=suptitle_h)
    assert repr(layout.suptitle) == text


def test_rect_repr_of_special_values():
    layout = solve_layout(math.nan, 100, 1, 1, [], outer_margin=0, suptitle_h=math.inf,
                          legend_w=-math.inf)
    assert repr(layout.suptitle) == "Rect(x=0.00, y=0.00, w=NaN, h=inf)"
    assert repr(layout.legend).endswith("w=-inf, h=0.00)")


def test_classes_cannot_be_built_or_changed_from_python():
    layout = solve_layout(100, 100, 1, 1, [ZERO])
    for cls in (Rect, AxesLayout, Layout):
        with pytest.raises(TypeError):
            cls()
    with pytest.raises(AttributeError):
        layout.suptitle.x = 3
    with pytest.raises(AttributeError):
        layout.axes = []


@pytest.mark.parametrize(
    "kwargs, exception, message",
    [
        ({"cells": [(0.0,) * 8]}, ValueError, "expected tuple of length 9, but got tuple of length 8"),
        ({"cells": [[0.0] * 9]}, TypeError, "argument 'cells': 'list' object is not an instance of 'tuple'"),
        ({"cells": "abc"}, TypeError, "argument 'cells': "),
        ({"cells": [], "spans": [(0, 0, 1)]}, ValueError, "expected tuple of length 4, but got tuple of length 3"),
        ({"cells": [], "spans": [(0, -1, 1, 1)]}, OverflowError, "out of range integral type"),
        ({"cells": [], "nrows": -1}, OverflowError, "out of range integral type"),
        ({"cells": [], "width_ratios": ["a"]}, TypeError, "argument 'width_ratios': "),
    ],
)
def test_conversion_errors_name_the_argument(kwargs, exception, message):
    args = {"width": 100, "height": 100, "nrows": 1, "ncols": 1, **kwargs}
    with pytest.raises(exception, match=message):
        solve_layout(**args)


def test_absurd_grid_is_refused_before_allocating():
    with pytest.raises(MemoryError, match="solve_layout would allocate"):
        solve_layout(100, 100, 10**9, 10**9, [])
