"""Finite ranges, and the float64 array conversion they share with every data function."""

import math

import numpy as np
import pytest

from _veltrano_core import data_range, offset_range, paired_range, positive_range

NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "values, expected",
    [([NAN, INF, -INF], None), ([3.0, NAN, -1.0], (-1.0, 3.0)), ([], None), ([2.5], (2.5, 2.5))],
)
def test_data_range(values, expected):
    assert data_range(values) == expected
    assert data_range(np.array(values, dtype=np.float64)) == expected


@pytest.mark.parametrize(
    "values, expected",
    [([0.0, -2.0, 5.0, 1e-320], (1e-320, 5.0)), ([0.0, -1.0], None), ([-0.0, INF, NAN], None)],
)
def test_positive_range(values, expected):
    assert positive_range(values) == expected


@pytest.mark.parametrize(
    "values, signs",
    [
        ([-0.0, 0.0], (-1, -1)),
        ([3.0, 0.0, -0.0, 2.0, -0.0, 0.0, 7.0, 1.0, 5.0], (1, None)),
        ([-3.0, NAN, -0.0, 0.0, -2.0, 0.0, -7.0, -1.0, INF], (None, -1)),
    ],
)
def test_first_of_equal_zeros_keeps_its_sign(values, signs):
    for bound, sign in zip(data_range(values), signs):
        if sign is not None:
            assert bound == 0 and math.copysign(1, bound) == sign


@pytest.mark.parametrize("n", [3, 4, 7, 8, 9, 1001])
def test_ranges_agree_with_numpy_at_every_length(n):
    rng = np.random.default_rng(n)
    values = rng.normal(size=n) * 10
    values[rng.integers(0, n, size=n // 3)] = rng.choice([NAN, INF, -INF], size=n // 3)
    finite = values[np.isfinite(values)]
    positive = finite[finite > 0]
    assert data_range(values) == ((finite.min(), finite.max()) if finite.size else None)
    assert positive_range(values) == ((positive.min(), positive.max()) if positive.size else None)


def test_paired_range_skips_vertices_not_drawn():
    assert paired_range([1, 100, 3], [2, NAN, 4]) == ((1, 3), (2, 4))
    assert paired_range([1, 2, 3, 1000], [5, 6, 7]) == ((1, 3), (5, 7))
    assert paired_range([NAN], [1]) is None
    assert paired_range([], []) is None


@pytest.mark.parametrize(
    "values, offsets, two_sided, expected",
    [
        ([10], [2], True, (8, 12)),
        ([10], [2], False, (12, 12)),
        ([1e308], [1e308], True, (0, 0)),
        ([1e308], [1e308], False, None),
        ([1, 2, 3], [0.5, NAN], True, (0.5, 1.5)),  # the longer tail is ignored
    ],
)
def test_offset_range(values, offsets, two_sided, expected):
    assert offset_range(values, offsets, two_sided) == expected


def test_offset_range_requires_a_real_bool():
    assert offset_range([1], [1], np.bool_(False)) == (2, 2)
    with pytest.raises(TypeError, match="argument 'two_sided'"):
        offset_range([1], [1], 1)


SOURCE = np.array([[0.5, -1.25, 3.0], [7.0, 1e-300, -0.0]])


@pytest.mark.parametrize(
    "array",
    [
        np.array([0.5, -1.25, 3.0]).astype(np.int64),
        SOURCE[0].astype(np.float32),
        SOURCE[:, 1],  # strided row slice
        SOURCE[0, ::-1],  # reversed view
        SOURCE[0].astype(">f8"),  # foreign byte order
        [np.float64(0.5), 2, True],
        range(3),
    ],
    ids=["int64", "float32", "strided", "reversed", "big-endian", "mixed-list", "range"],
)
def test_other_arrays_take_the_element_path(array):
    expected = [float(v) for v in array]
    finite = [v for v in expected if math.isfinite(v)]
    assert data_range(array) == (min(finite), max(finite))


def test_float64_array_and_list_give_identical_data():
    rng = np.random.default_rng(3)
    values = rng.normal(size=1001)
    values[::7] = np.nan
    assert data_range(values) == data_range(values.tolist())
    assert offset_range(values, values[::-1].copy()) == offset_range(values.tolist(), values[::-1].tolist())


def test_two_dimensional_array_is_not_flattened():
    with pytest.raises(TypeError, match="argument 'values'"):
        data_range(np.zeros((2, 3)))


@pytest.mark.parametrize("bad", ["1.0", 3.0, [1.0, "x"], {1.0: 2}])
def test_non_arrays_raise_type_error_with_the_argument_name(bad):
    with pytest.raises(TypeError, match="^argument 'values': "):
        data_range(bad)


def test_str_is_never_a_list_of_values():
    with pytest.raises(TypeError, match="argument 'ys': .*str"):
        paired_range([1.0], "12")
