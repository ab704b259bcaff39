#!/bin/sh
# Builds dist/veltrano_core-*.tar.gz and a repaired manylinux wheel from it.
# The sdist is made from the tracked files plus the built-in fonts, their checksums and licences
# (copied in here, never committed); the wheel is then built from the sdist alone, without network
# where a network namespace can be made, so nothing outside the sdist can leak into it.
# Environment: PYTHON (a venv with build, scikit-build-core, cmake, ninja, auditwheel, wheel), DIST.
set -eu
cd "$(dirname "$0")/.."
: "${PYTHON:?}" "${DIST:=dist}"
FONT_DIR=${VELTRANO_FONT_DIR:-../shared/fonts}
FONTS="LiberationSans-Regular.ttf LiberationSans-Bold.ttf LiberationSans-Italic.ttf
LiberationSans-BoldItalic.ttf FiraMath-Regular.otf STIXTwoMath-Regular.ttf DejaVuSans-MathSymbols.ttf"

missing=""
for f in $FONTS SHA256SUMS; do [ -f "$FONT_DIR/$f" ] || missing="$missing $f"; done
if [ -n "$missing" ]; then
  echo "make dist: the built-in fonts are read from $FONT_DIR (set VELTRANO_FONT_DIR to change it);" >&2
  echo "missing there:$missing" >&2
  exit 1
fi
set -- "$FONT_DIR"/LICENSE-* "$FONT_DIR"/OFL-*
for licence in "$@"; do
  [ -f "$licence" ] || { echo "make dist: no font licence texts (LICENSE-*, OFL-*) in $FONT_DIR" >&2; exit 1; }
done

# A fixed work folder inside the project lets ccache serve the next wheel build.
work="$PWD/build-dist"
rm -rf "$work"
stage="$work/stage"
PATH="$(dirname "$PYTHON"):$PATH"
mkdir -p "$stage/fonts" "$DIST"
git ls-files -z | xargs -0 tar -cf - | tar -xf - -C "$stage"
for f in $FONTS SHA256SUMS; do cp "$FONT_DIR/$f" "$stage/fonts/"; done
cp "$@" "$stage/fonts/"
(cd "$stage/fonts" && sha256sum -c --quiet SHA256SUMS)

rm -f "$DIST"/veltrano_core-*
"$PYTHON" -m build --sdist --no-isolation --outdir "$DIST" "$stage"
sdist=$(ls "$DIST"/veltrano_core-*.tar.gz)

# The wheel is built from the unpacked sdist in a folder with no ../shared/fonts around it.
mkdir "$work/unpacked" "$work/raw"
tar -xzf "$sdist" -C "$work/unpacked"
offline=""
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then offline="unshare -n"; fi
env -u VELTRANO_FONT_DIR $offline "$PYTHON" -m pip wheel --no-deps --no-build-isolation --no-index \
  --config-settings=build-dir="$work/wheel-build" -w "$work/raw" "$work/unpacked"/veltrano_core-*

# auditwheel picks the oldest manylinux tag whose glibc symbols the grafted build satisfies.
"$PYTHON" -m auditwheel repair -w "$work/repaired" "$work/raw"/*.whl
"$PYTHON" packaging/add_library_licences.py "$work/raw"/*.whl "$work/repaired"/*.whl "$DIST"
rm -rf "$work"
ls -l "$DIST"
