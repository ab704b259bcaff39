"""nice_ticks: step choice, 12-digit rounding of values and fixed-point labels."""

import math

import pytest

from _veltrano_core import nice_ticks


def values(ticks):
    return [v for v, _ in ticks]


def labels(ticks):
    return [s for _, s in ticks]


@pytest.mark.parametrize(
    "vmin, vmax, max_ticks, expected",
    [
        (0, 1, 7, [(0.0, "0.0"), (0.2, "0.2"), (0.4, "0.4"), (0.6, "0.6"), (0.8, "0.8"), (1.0, "1.0")]),
        (1, 0, 7, [(0.0, "0.0"), (0.2, "0.2"), (0.4, "0.4"), (0.6, "0.6"), (0.8, "0.8"), (1.0, "1.0")]),
        (0, 10, 2, [(0.0, "0"), (10.0, "10")]),
        (3.7, 3.7, 7, [(3.7, "4")]),
        (math.nan, 5, 7, [(5.0, "5")]),
        (0.31, 0.39, 2, [(0.31, "0.3"), (0.39, "0.4")]),
        (0, 1, 5, [(0.0, "0.00"), (0.25, "0.25"), (0.5, "0.50"), (0.75, "0.75"), (1.0, "1.00")]),
        (0, 0.003, 7, [(0.0, "0.0000"), (0.0005, "0.0005"), (0.001, "0.0010"), (0.0015, "0.0015"),
                       (0.002, "0.0020"), (0.0025, "0.0025"), (0.003, "0.0030")]),
        (-1, 1, 5, [(-1.0, "-1.0"), (-0.5, "-0.5"), (0.0, "0.0"), (0.5, "0.5"), (1.0, "1.0")]),
    ],
)
def test_ticks_and_labels(vmin, vmax, max_ticks, expected):
    assert nice_ticks(vmin, vmax, max_ticks) == expected


def test_values_are_exact_after_twelve_digit_rounding():
    ticks = nice_ticks(0, 1)
    assert ticks[3][0] == 0.6  # 3 * 0.2 is 0.6000000000000001 before rounding
    assert values(nice_ticks(0.1, 0.7, 7)) == [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7]


def test_large_range_has_no_exponent():
    ticks = nice_ticks(0, 1_000_000)
    assert values(ticks) == [0, 200000, 400000, 600000, 800000, 1000000]
    assert labels(ticks) == ["0", "200000", "400000", "600000", "800000", "1000000"]


def test_nan_upper_bound_gives_one_nan_tick():
    [(value, label)] = nice_ticks(5, math.nan)
    assert math.isnan(value) and label == "NaN"


@pytest.mark.parametrize("vmin, vmax", [(-math.inf, 1), (0, math.inf)])
def test_infinite_bound_gives_the_lower_bound(vmin, vmax):
    assert len(nice_ticks(vmin, vmax)) == 1


def test_negative_zero_tick_is_reported_unsigned():
    ticks = nice_ticks(-0.5, 0.5, 3)
    zero = [t for t in ticks if t[0] == 0][0]
    assert math.copysign(1, zero[0]) == 1 and zero[1] == "0.0"


def test_small_negative_value_rounding_to_zero_has_no_sign():
    assert nice_ticks(-0.3, -0.3) == [(-0.3, "0")]
    assert nice_ticks(-0.7, -0.7) == [(-0.7, "-1")]


@pytest.mark.parametrize("max_ticks", [0, 1])
def test_tiny_budgets_behave_like_two(max_ticks):
    assert nice_ticks(0, 10, max_ticks) == nice_ticks(0, 10, 2)
    assert nice_ticks(-3.3, 17.1, max_ticks) == nice_ticks(-3.3, 17.1, 2)


def test_labels_round_ties_to_even_on_the_binary_value():
    # 0.125 and 2.5 are exact binary ties; 0.3 is not a tie in binary.
    assert nice_ticks(0.125, 0.125)[0][1] == "0"
    [(_, label)] = nice_ticks(2.5, 2.5)
    assert label == "2"


def test_absurd_budget_is_bounded():
    ticks = nice_ticks(0, 1, 10**12)
    assert values(ticks) == [0.0, 1.0]


def test_range_where_unit_steps_vanish_in_floating_point_terminates():
    # Multiples of the step are above 2**53 here, where k + 1 == k in floating point.
    ticks = nice_ticks(1e17, 1e17 + 64)
    assert 1 <= len(ticks) <= 8
    assert all(1e17 - 10 <= v <= 1e17 + 80 for v in values(ticks))


def test_range_too_wide_to_subtract_gives_the_bounds():
    ticks = nice_ticks(-1e308, 1e308)
    assert values(ticks) == [-1e308, 1e308]
    assert labels(ticks)[1].startswith("1000000000000000010979")


@pytest.mark.parametrize(
    "kwargs, exception",
    [({"vmin": "0", "vmax": 1}, TypeError), ({"vmin": 0, "vmax": 1, "max_ticks": -1}, OverflowError),
     ({"vmin": 0, "vmax": 1, "max_ticks": 2.5}, TypeError)],
)
def test_bad_arguments(kwargs, exception):
    with pytest.raises(exception):
        nice_ticks(**kwargs)
