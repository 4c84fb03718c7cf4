# Quick start:
#   make run    set up, build and run the program
#   make test   set up, build and run every test (plain build, then sanitizer build)
#   make fuzz   build the fuzz targets with clang and run each FUZZ_SECONDS (default 60)
#   make package  build the Debian package zfet_VERSION_ARCH.deb and check it
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BUILD_ASAN ?= build-asan

FUZZ_SECONDS ?= 60

.PHONY: setup build build-asan run test test-plain test-asan bench fuzz package clean format

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DZFET_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

bench: build
	@scripts/setup.sh bench
	@scripts/bench.sh $(BUILD)

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

package:
	@scripts/setup.sh package
	@JOBS=$(JOBS) scripts/package.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-fuzz build-deb debian/zfet debian/.debhelper debian/files \
	  debian/*.substvars debian/debhelper-build-stamp
