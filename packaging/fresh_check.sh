#!/bin/sh
# Runs `make test` and `make demo` from a clone of this repository inside a bare Debian 12 root
# (python3, python3-venv, make, git and nothing else). The Makefile installs the Debian packages it
# needs from the mirror; Python packages are downloaded here first and reach pip in the root as a
# local folder only, so the run also shows that the Makefile asks for every one of them.
# Environment: PYTHON (a venv whose Python has the root's minor version), ROOTS.
set -eu
cd "$(dirname "$0")/.."
: "${PYTHON:?}" "${ROOTS:=.roots}"
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
FONT_DIR=${VELTRANO_FONT_DIR:-../shared/fonts}
root="$ROOTS/fresh-debian"

rm -rf "$root"
mkdir -p "$ROOTS"
debootstrap --variant=minbase --include=python3,python3-venv,make,git bookworm "$root" "$MIRROR"
cp /etc/resolv.conf "$root/etc/resolv.conf"

wheelhouse="$root/wheelhouse"
extras=$("$PYTHON" -c "import sys; toml = __import__('tomllib' if sys.version_info >= (3, 11) else 'tomli'); \
print('\n'.join(toml.load(open('pyproject.toml', 'rb'))['project']['optional-dependencies']['test']))")
root_python=$(chroot "$root" python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
echo "$extras" | "$PYTHON" -m pip download -q --only-binary=:all: --python-version "$root_python" \
  -d "$wheelhouse" pip cmake ninja -r /dev/stdin

mkdir -p "$root/work/shared/fonts"
cp "$FONT_DIR"/* "$root/work/shared/fonts/"
git clone -q "$PWD" "$root/work/main"

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
trap 'umount "$root/dev" "$root/proc"' EXIT
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  PIP_NO_INDEX=1 PIP_FIND_LINKS=/wheelhouse sh -ec '
  cd /work/main
  make test
  make demo
  ls out | grep -q "\.png$"
  ls out | grep -q "\.pdf$"'
echo "fresh-check: make test and make demo pass in a bare Debian 12 root"
umount "$root/dev" "$root/proc"
trap - EXIT
rm -rf "$root"
