# The two commands of this project:
#   make play   build and start the game (a window with a display; a storyboard without)
#   make test   build and run every test
# Both install missing Debian build dependencies first (apt-get; sudo when not root).
#
# The reliability runs:
#   make sanitize                 the whole suite and the headless storyboard under ASan +
#                                 UBSan + LeakSanitizer (preset asan, build-asan/); any
#                                 report fails. SANITIZER=tsan for ThreadSanitizer.
#   make fuzz [FUZZ_SECONDS=N]    every fuzz target for N seconds (60), with clang;
#                                 FUZZ_TARGETS="a b" for some of them
#   make monkey [HOURS=N]         the monkey: N virtual hours (100) of random play of the
#                                 game, looking for crashes, sanitizer reports and dead ends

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

# Clang and its libFuzzer runtime (Debian's), for the fuzz targets only.
FUZZ_PACKAGES := clang libclang-rt-dev

SANITIZER ?= asan
SANITIZE_DIR := build-$(SANITIZER)
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
HOURS ?= 100
SEED ?= 1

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

.PHONY: all deps deps-play configure configure-play build build-play play test bench sanitize fuzz monkey clean web web-deps web-test web-frames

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

# The window rows need a display: without one, a private X server for the run.
bench: build
	@if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null; then \
	  echo "bench: no display; the window rows run on a private X server (xvfb-run)"; \
	  xvfb-run -a -s "-screen 0 1280x800x24" $(BUILD_DIR)/bench/bench_pelora; \
	else \
	  $(BUILD_DIR)/bench/bench_pelora; \
	fi

# The sanitizer suite: every test and the headless storyboard under ASan + UBSan +
# LeakSanitizer (SANITIZER=tsan: ThreadSanitizer), failing on any report.
sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then cmake --preset $(SANITIZER) $(LAUNCHER); fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900 -LE web
	$(SANITIZE_DIR)/pelora --play --headless --strict-assets --shots $(SANITIZE_DIR)/storyboard

# The fuzz targets (clang's libFuzzer), each for FUZZ_SECONDS; FUZZ_TARGETS picks some.
fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELORA_SANITIZE=address $(LAUNCHER); \
	fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	FUZZ_TARGETS="$(FUZZ_TARGETS)" tools/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

# The monkey: a seeded random player of the real program for HOURS virtual hours.
monkey: build
	$(BUILD_DIR)/pelora --monkey --hours $(HOURS) --jobs $(JOBS) --seed $(SEED) --out $(BUILD_DIR)/monkey

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan $(FUZZ_DIR)

# --- the game in a browser page ---------------------------------------------------------------
#   make web        build build-web/ (index.html, pelora.js, pelora.wasm, pelora.data)
#   make web-test   build it and play every chapter in headless Chromium (CTest label `web`)
#   make web-frames its frame time beside the desktop's on the same frames (tools/web/frames.py)
# Debian's emscripten and chromium; the C libraries from Debian's sources (tools/web/deps.sh,
# cached under ~/.cache/pelora/web); playwright-core from npm for the test's driver only.
WEB_PACKAGES := emscripten chromium tcl dpkg-dev python3
WEB_CACHE ?= $(or $(PELORA_WEB_CACHE),$(or $(XDG_CACHE_HOME),$(HOME)/.cache)/pelora/web)
WEB_BUILD_DIR ?= build-wasm
WEB_SITE ?= build-web
WEB_NODE_PATH := $(WEB_CACHE)/node/node_modules
PLAYWRIGHT_VERSION := 1.66.1
# Debian's node does not look in its own module folder, where emcc's acorn lives.
EMCC_NODE_PATH := $(shell dpkg -L node-acorn 2>/dev/null | sed -n 's,/acorn/package.json$$,,p' | head -1)

web-deps:
	@missing=""; \
	for p in $(WEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	command -v npm >/dev/null || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@if [ ! -f "$(WEB_NODE_PATH)/playwright-core/package.json" ] || \
	    ! grep -q '"version": "$(PLAYWRIGHT_VERSION)"' "$(WEB_NODE_PATH)/playwright-core/package.json"; then \
	  mkdir -p "$(WEB_CACHE)/node" && \
	  npm install --prefix "$(WEB_CACHE)/node" --no-audit --no-fund --no-save --loglevel=error \
	    playwright-core@$(PLAYWRIGHT_VERSION); \
	fi

web: web-deps
	@deps=$$(PELORA_WEB_CACHE="$(WEB_CACHE)" tools/web/deps.sh $(JOBS) | tail -1) && \
	if [ ! -f $(WEB_BUILD_DIR)/build.ninja ]; then \
	  NODE_PATH="$(EMCC_NODE_PATH)" emcmake cmake -S . -B $(WEB_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DPELORA_WEB_DEPS="$$deps" -DPELORA_WEB_SITE="$(abspath $(WEB_SITE))" \
	    $$(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache) >/dev/null; \
	else \
	  cmake $(WEB_BUILD_DIR) -DPELORA_WEB_DEPS="$$deps" >/dev/null; \
	fi
	NODE_PATH="$(EMCC_NODE_PATH)" cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	@echo "The page is in $(WEB_SITE)/ ($$(du -sh $(WEB_SITE) | cut -f1)). Serve it with"
	@echo "    python3 -m http.server -d $(WEB_SITE) 8000"
	@echo "and open http://127.0.0.1:8000/ in a browser."

web-test: web build
	cd $(BUILD_DIR) && PELORA_WEB_REQUIRED=1 PELORA_WEB_SITE="$(abspath $(WEB_SITE))" \
	  PELORA_WEB_NODE_PATH="$(WEB_NODE_PATH)" ctest -L web --output-on-failure

# The page's frame time beside the desktop's on the same chapter-1 frames (figures only):
# warmed-up pages, native runs around each, the median of the rounds' ratios with the
# browser's default flags; the same rounds without the baseline compiler as an extra line.
WEB_FRAMES_ROUNDS ?= 7
web-frames: web build
	PELORA_WEB_NODE_PATH="$(WEB_NODE_PATH)" tools/web/frames.py --build $(BUILD_DIR) --site $(WEB_SITE) \
	  --rounds $(WEB_FRAMES_ROUNDS) --also-flags=--js-flags=--no-liftoff
