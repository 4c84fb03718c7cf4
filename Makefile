# Quick start:
#   make run    set up, build and run the program
#   make test   set up, build and run every test: the plain build, the sanitizer
#               build, and the end-to-end tests in a debug build
#   make fuzz   build the fuzz targets with clang and run each FUZZ_SECONDS (default 60);
#               FUZZ_TARGETS names some of them, FUZZ_PARALLEL how many run at once
#   make package  build the Debian package zfet_VERSION_ARCH.deb and check it
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_DEBUG ?= build-debug

FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= expression updates textfile app
# By default as many targets at once as there are cores.
FUZZ_PARALLEL ?=

.PHONY: setup build build-asan build-debug run test test-plain test-asan test-debug bench fuzz package clean format

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DZFET_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)

# The invariant checks over memory handed out as in the release build (the
# node pool, no sanitizer), where a record that is read after it went back to
# the pool holds another record's words and breaks an invariant. Only what
# the end-to-end tests run is built.
build-debug: setup
	cmake -S . -B $(BUILD_DEBUG) -DCMAKE_BUILD_TYPE=Debug -DZFET_CHECKS=ON -DZFET_WINDOW=OFF \
	  -DZFET_BENCHMARKS=OFF
	cmake --build $(BUILD_DEBUG) -j $(JOBS) --target end_to_end

run: build
	@scripts/run.sh $(BUILD)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

test-debug: build-debug
	cd $(BUILD_DEBUG) && ctest --output-on-failure -j $(JOBS) -L end-to-end

test: test-plain test-asan test-debug

bench: build
	@scripts/setup.sh bench
	@scripts/bench.sh $(BUILD)

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" FUZZ_PARALLEL=$(FUZZ_PARALLEL) \
	  scripts/fuzz.sh

package:
	@scripts/setup.sh package
	@JOBS=$(JOBS) scripts/package.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_DEBUG) build-fuzz build-deb debian/zfet debian/.debhelper debian/files \
	  debian/*.substvars debian/debhelper-build-stamp
