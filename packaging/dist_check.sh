#!/bin/sh
# Installs the repaired wheel into a minimal Debian 12 root (python3, python3-venv, libglib2.0-0;
# no compiler, no -dev package, no font), renders PNG, SVG, PDF and GIF with text and math there,
# and checks the files with readers outside the root.
# Environment: PYTHON (a venv with Pillow and pypdf), DIST, ROOTS (where Debian roots are kept).
set -eu
cd "$(dirname "$0")/.."
: "${PYTHON:?}" "${DIST:=dist}" "${ROOTS:=.roots}"
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
root="$ROOTS/wheel-target"

if [ ! -f "$root/.complete" ]; then
  rm -rf "$root"
  mkdir -p "$ROOTS"
  debootstrap --variant=minbase --include=python3,python3-venv,libglib2.0-0 bookworm "$root" "$MIRROR"
  touch "$root/.complete"
fi
if chroot "$root" sh -c 'ls /usr/share/fonts/* /usr/include/*.h' >/dev/null 2>&1; then
  echo "dist-check: $root has fonts or headers; remove it to start again" >&2
  exit 1
fi

wheel=$(ls "$DIST"/veltrano_core-*manylinux*.whl 2>/dev/null) || { echo "dist-check: no wheel in $DIST: run make dist first" >&2; exit 1; }
rm -rf "$root/check"
mkdir -p "$root/check/out"
cp "$wheel" packaging/render_check.py "$root/check/"
chroot "$root" sh -ec '
  python3 -m venv /check/venv
  /check/venv/bin/pip install -q --no-index /check/*.whl
  cd /check && /check/venv/bin/python render_check.py out'
"$PYTHON" packaging/verify_renders.py "$root/check/out"
