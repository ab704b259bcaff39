# Set-up and test entry points. Every target installs what it needs first, so a fresh Debian
# machine with Python and pip only needs `make test` or `make demo`.

PYTHON ?= python3
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

DEBIAN_PACKAGES := g++ pkg-config libharfbuzz-dev libfontconfig-dev libagg-dev zlib1g-dev libdeflate-dev \
                   libgif-dev libgtest-dev librsvg2-bin poppler-utils qpdf binutils
PIP_TOOLS := cmake ninja scikit-build-core
EXTRAS = $(shell $(PYTHON) -c "import tomllib; d = tomllib.load(open('pyproject.toml', 'rb')); print(' '.join(repr(r) for r in d['project']['optional-dependencies']['$(1)']))")

CMAKE_FLAGS := -G Ninja -DVELTRANO_WERROR=ON -DVELTRANO_TESTS=ON -DPython_EXECUTABLE=$(shell command -v $(PYTHON))
PYTEST = $(PYTHON) -m pytest -q

.PHONY: all deps build test test-asan demo bench clean

all: build

deps: $(BUILD)/.deps-stamp

# Debian packages only when one is missing; Python tools and test extras once per pyproject change.
$(BUILD)/.deps-stamp: pyproject.toml Makefile
	@missing=""; for p in $(DEBIAN_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing Debian packages:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
	$(PYTHON) -m pip install -q $(PIP_TOOLS) $(call EXTRAS,test)
	@mkdir -p $(BUILD) && touch $@

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	PYTHONPATH=$(CURDIR)/$(BUILD)/python $(PYTEST) tests

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_SANITIZE=ON

# Python itself is not instrumented, so the runtime is preloaded, with the C++ runtime beside it
# so that its exception interceptors find __cxa_throw; CPython's own allocations are never
# freed at exit, so leak reports would only be noise.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	LD_PRELOAD="$$(gcc -print-file-name=libasan.so) $$(gcc -print-file-name=libstdc++.so)" ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 VELTRANO_SANITIZED=1 \
	  PYTHONPATH=$(CURDIR)/$(ASAN_BUILD)/python $(PYTEST) tests

demo: build
	PYTHONPATH=$(CURDIR)/$(BUILD)/python $(PYTHON) examples/gallery.py out/

bench: build
	$(PYTHON) -m pip install -q $(call EXTRAS,bench)
	PYTHONPATH=$(CURDIR)/$(BUILD)/python $(PYTHON) bench/run.py $(if $(JSON),--json $(JSON))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) out
