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

# Debian packages the build, the asset baker and the tests need.
DEB_PACKAGES := cmake ninja-build g++ pkg-config ccache \
  libjansson-dev libpng-dev libsqlite3-dev libcurl4-openssl-dev \
  libsdl2-dev libsdl2-mixer-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev \
  openjdk-17-jdk-headless \
  python3 python3-pil fonts-dejavu-core espeak-ng sox libsox-fmt-mp3 lame \
  xvfb xauth xdotool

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

# Installs the Debian packages of $(1) that are missing.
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

.PHONY: all deps configure build play test bench sanitize fuzz monkey clean

all: build

deps:
	$(call install_missing,$(DEB_PACKAGES))

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake --preset default $(LAUNCHER); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	$(BUILD_DIR)/pelora --play

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then cmake --preset $(SANITIZER) $(LAUNCHER); fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900
	$(SANITIZE_DIR)/pelora --play --headless --strict-assets --shots $(SANITIZE_DIR)/storyboard

fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELORA_SANITIZE=address $(LAUNCHER); \
	fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	FUZZ_TARGETS="$(FUZZ_TARGETS)" tools/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

monkey: build
	$(BUILD_DIR)/pelora --monkey --hours $(HOURS) --jobs $(JOBS) --seed $(SEED) --out $(BUILD_DIR)/monkey

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan $(FUZZ_DIR)
