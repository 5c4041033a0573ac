# The two commands of this project:
#   make play   build and start the game (a window with a display; a storyboard without)
#   make test   build and run every test
# Both install missing Debian build dependencies first (apt-get; sudo when not root).

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What building and running the game needs: the compiler and CMake, the engine's
# libraries, and the asset baker's tools (Pillow and a font for the pictures, espeak-ng
# for the voice lines, sox and lame for the sounds).
PLAY_PACKAGES := cmake ninja-build g++ pkg-config \
  libjansson-dev libpng-dev libsqlite3-dev libcurl4-openssl-dev \
  libsdl2-dev libsdl2-mixer-dev \
  python3 python3-pil fonts-dejavu-core espeak-ng sox lame
# What the tests, benchmarks and the JVM peer add.
TEST_PACKAGES := ccache libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev \
  openjdk-17-jdk-headless libsox-fmt-mp3 xvfb xauth xdotool
DEB_PACKAGES := $(PLAY_PACKAGES) $(TEST_PACKAGES)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
LAUNCHER = -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache || true)

# Installs the packages of $(1) that are missing.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

.PHONY: all deps deps-play configure configure-play build build-play play test bench clean

all: build

deps-play:
	$(call install_missing,$(PLAY_PACKAGES))

deps:
	$(call install_missing,$(DEB_PACKAGES))

# The game alone: no test, benchmark or fuzz targets (they need the test packages).
configure-play: deps-play
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake --preset default -B $(BUILD_DIR) -DPELORA_BUILD_TESTS=OFF $(LAUNCHER); \
	fi

# Everything; a build folder that `make play` configured gets its tests switched on.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || grep -q '^PELORA_BUILD_TESTS:BOOL=OFF' $(BUILD_DIR)/CMakeCache.txt; then \
	  cmake --preset default -B $(BUILD_DIR) -DPELORA_BUILD_TESTS=ON $(LAUNCHER); \
	fi

build-play: configure-play
	cmake --build $(BUILD_DIR) -j $(JOBS) --target pelora

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

play: build-play
	$(BUILD_DIR)/pelora

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD_DIR)
