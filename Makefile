# The two commands of this project:
#   make play   build and start the game (a window with a display; a storyboard without)
#   make test   build and run every test
# Both install missing Debian build dependencies first (apt-get; sudo when not root).

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build, the asset baker and the tests need.
DEB_PACKAGES := cmake ninja-build g++ pkg-config ccache \
  libjansson-dev libpng-dev libsqlite3-dev libcurl4-openssl-dev \
  libsdl2-dev libsdl2-mixer-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev \
  openjdk-17-jdk-headless \
  python3 python3-pil fonts-dejavu-core espeak-ng sox libsox-fmt-mp3 lame \
  xvfb xauth xdotool

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build play test bench clean

all: build

deps:
	@missing=""; \
	for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake --preset default -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache || true); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	$(BUILD_DIR)/pelora --play

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD_DIR)/bench/bench_pelora

clean:
	rm -rf $(BUILD_DIR)
