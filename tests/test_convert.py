"""Argument matching and the conversion kinds, through real calls on Scene."""

import collections.abc
import io
import math

import numpy as np
import pytest
from PIL import Image

from _veltrano_core import Scene

SQUARE = [(0.0, 0.0), (10.0, 0.0), (10.0, 10.0)]


def png_size(scene):
    return Image.open(io.BytesIO(scene.to_png(dpi=72))).size


@pytest.fixture
def scene():
    return Scene(100, 100)


@pytest.mark.parametrize(
    "call, fragment",
    [
        (lambda s: s.add_path(), "missing required argument 'points'"),
        (lambda s: s.add_path(SQUARE, None, 1.0, None, False, None, "butt", "round", "nonzero", 1),
         "takes 9 positional arguments but 10 were given"),
        (lambda s: s.add_path(SQUARE, colour=(1, 2, 3, 4)), "unexpected keyword argument 'colour'"),
        (lambda s: s.add_path(SQUARE, points=SQUARE), "multiple values for argument 'points'"),
        (lambda s: s.end_group(1), "takes 0 positional arguments"),
        (lambda s: s.begin_group(1, 0, 0, 1, 0), "missing required argument 'f'"),
    ],
)
def test_argument_list_errors_name_the_function(scene, call, fragment):
    with pytest.raises(TypeError) as info:
        call(scene)
    assert fragment in str(info.value)
    assert "Scene." in str(info.value)


def test_constructor_takes_any_floats():
    # The renderer makes at least one pixel of a negative or NaN side.
    assert png_size(Scene(-5, float("nan"))) == (1, 1)
    assert png_size(Scene(width=np.float64(3), height=2)) == (3, 2)
    with pytest.raises(TypeError, match="missing required argument 'height'"):
        Scene(1)
    with pytest.raises(TypeError, match="argument 'width'"):
        Scene("1", 2)


@pytest.mark.parametrize(
    "kwargs, exception, message",
    [
        ({"stroke_color": [1, 2, 3, 4]}, TypeError,
         "argument 'stroke_color': 'list' object is not an instance of 'tuple'"),
        ({"stroke_color": (1, 2, 3)}, ValueError,
         "expected tuple of length 4, but got tuple of length 3"),
        ({"fill_color": (1, 2, 3, 4, 5)}, ValueError,
         "expected tuple of length 4, but got tuple of length 5"),
        ({"stroke_color": (256, 0, 0, 255)}, OverflowError,
         "out of range integral type conversion attempted"),
        ({"stroke_color": (-1, 0, 0, 255)}, OverflowError,
         "out of range integral type conversion attempted"),
        ({"stroke_color": (1.0, 0, 0, 255)}, TypeError, "argument 'stroke_color': "),
        ({"stroke_width": "x"}, TypeError, "argument 'stroke_width': must be real number, not str"),
        ({"stroke_width": None}, TypeError, "argument 'stroke_width': "),
        ({"close": 1}, TypeError, "argument 'close': 'int' object is not an instance of 'bool'"),
        ({"close": None}, TypeError, "argument 'close': 'NoneType' object is not an instance of 'bool'"),
        ({"cap": 3}, TypeError, "argument 'cap': 'int' object is not an instance of 'str'"),
        ({"dash": "12"}, TypeError, "argument 'dash': Can't extract `str` into a list"),
        ({"dash": 5}, TypeError, "argument 'dash': 'int' object is not an instance of 'Sequence'"),
        ({"dash": [1, "a"]}, TypeError, "argument 'dash': must be real number, not str"),
    ],
)
def test_conversion_failures(scene, kwargs, exception, message):
    with pytest.raises(exception) as info:
        scene.add_path(SQUARE, **kwargs)
    assert type(info.value) is exception
    assert str(info.value).startswith(message)


def test_type_error_keeps_the_original_as_cause(scene):
    with pytest.raises(TypeError) as info:
        scene.add_path(SQUARE, stroke_width="x")
    cause = info.value.__cause__
    assert isinstance(cause, TypeError)
    assert str(info.value) == "argument 'stroke_width': " + str(cause)


@pytest.mark.parametrize(
    "points, message",
    [
        ("abc", "argument 'points': Can't extract `str` into a list"),
        ([(0, 0), [1, 1]], "argument 'points': 'list' object is not an instance of 'tuple'"),
        (np.zeros((3, 2)), "argument 'points': 'ndarray' object is not an instance of 'tuple'"),
        ({(0, 0): 1}, "argument 'points': 'dict' object is not an instance of 'Sequence'"),
        ((p for p in SQUARE), "argument 'points': 'generator' object is not an instance of 'Sequence'"),
    ],
)
def test_point_list_refusals(scene, points, message):
    with pytest.raises(TypeError) as info:
        scene.add_path(points)
    assert str(info.value) == message


def test_point_list_element_length(scene):
    with pytest.raises(ValueError, match="expected tuple of length 2, but got tuple of length 3"):
        scene.add_path([(0, 0, 0)])


class RegisteredSequence:
    """A sequence only by registration with collections.abc, whose length query fails."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        raise RuntimeError("no length here")

    def __iter__(self):
        return iter(self.items)


collections.abc.Sequence.register(RegisteredSequence)


@pytest.mark.parametrize(
    "points",
    [
        SQUARE,
        tuple(SQUARE),
        [],
        RegisteredSequence(SQUARE),
        [(np.float64(1), np.int64(2)), (True, 3)],
        [(1, 2), (math.inf, math.nan)],
    ],
)
def test_point_lists_accepted(scene, points):
    assert scene.add_path(points, stroke_color=(0, 0, 0, 255)) is None


def test_scalar_kinds_accept_their_families(scene):
    class Width:
        def __float__(self):
            return 2.5

    scene.add_path(SQUARE, stroke_color=(0, 0, 0, 255), stroke_width=Width(), dash=(3, np.float32(1.5)))
    scene.add_path(SQUARE, fill_color=(np.uint8(1), 2, 3, 255), close=np.True_)
    scene.add_path(SQUARE, close=np.bool_(False), cap="round", join="bevel", fill_rule="evenodd")
    scene.begin_group(np.float64(1), 0, 0, 1, 0, 0, opacity=np.float32(0.5))
    scene.add_path(SQUARE, fill_color=(0, 0, 255, 255))
    scene.end_group()
    # They mean what the plain Python values mean.
    plain = Scene(100, 100)
    plain.add_path(SQUARE, stroke_color=(0, 0, 0, 255), stroke_width=2.5, dash=[3.0, 1.5])
    plain.add_path(SQUARE, fill_color=(1, 2, 3, 255), close=True)
    plain.add_path(SQUARE, close=False, cap="round", join="bevel", fill_rule="evenodd")
    plain.begin_group(1.0, 0.0, 0.0, 1.0, 0.0, 0.0, opacity=0.5)
    plain.add_path(SQUARE, fill_color=(0, 0, 255, 255))
    plain.end_group()
    assert scene.to_svg() == plain.to_svg()


@pytest.mark.parametrize(
    "kwargs, exception, message",
    [
        ({"clip": (0, 0, 10)}, ValueError, "expected tuple of length 4, but got tuple of length 3"),
        ({"clip": [0, 0, 10, 10]}, TypeError,
         "argument 'clip': 'list' object is not an instance of 'tuple'"),
        ({"clip_circle": (0, 0, 1, 1)}, ValueError,
         "expected tuple of length 3, but got tuple of length 4"),
        ({"opacity": "half"}, TypeError, "argument 'opacity': must be real number, not str"),
        ({"clip": (0, 0, "w", 1)}, TypeError, "argument 'clip': must be real number, not str"),
    ],
)
def test_group_conversion_failures(scene, kwargs, exception, message):
    with pytest.raises(exception) as info:
        scene.begin_group(1, 0, 0, 1, 0, 0, **kwargs)
    assert str(info.value) == message


def test_optional_parameters_accept_none(scene):
    scene.add_path(SQUARE, stroke_color=None, fill_color=None, dash=None)
    scene.begin_group(1, 0, 0, 1, 0, 0, clip=None, clip_circle=None)
    assert scene.end_group() is None
    assert scene.end_group() is None  # nothing open: no error


def test_receiver_must_be_a_scene():
    with pytest.raises(TypeError):
        Scene.add_path(object(), SQUARE)
