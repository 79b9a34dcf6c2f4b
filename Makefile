# A thin layer over CMake and Ninja. Each target installs the Debian packages that it lacks.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PACKAGES := cmake ninja-build g++ binutils python3 ccache mold lld-14 libgtest-dev \
            clang-14 llvm-14-dev llvm-14-tools libclang-14-dev libclang-cpp14-dev libc++-14-dev libc++abi-14-dev \
            libomp-14-dev
# What the tests use beyond the build: autoconf, automake and libtool, for the user guide's recipe for configure scripts,
# and GCC's sources, for the outside projects that they hold (zlib).
TEST_PACKAGES := autoconf automake libtool gcc-12-source xz-utils
SOURCES = $(shell git ls-files '*.cpp' '*.h' ':!test/lit' ':!test/run' ':!platform/runtime')

.PHONY: all demo test conformance bench sanitize coverage format lint clean

all:
	@scripts/install-packages $(PACKAGES)
	@test -f $(BUILD)/build.ninja || \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	    -DSIMDGEN_LINK_JOBS=$(JOBS) $(CMAKE_FLAGS)
	@ninja -C $(BUILD) -j$(JOBS)

demo: all
	@scripts/demo $(BUILD)

test: all
	@scripts/install-packages $(TEST_PACKAGES)
	@ctest --test-dir $(BUILD) -j$(JOBS) --output-on-failure

# For a sample, or other seeds: make conformance CONFORMANCE="--every 10 --first-seed 900 --count 50"
# Each program under one configuration in turn, not all: make conformance CONFORMANCE="--spread 1"
# More broken input: make conformance ROBUSTNESS="--count 10000 --seed 2"
# cvise shrinks a program that comes out wrong to the few lines that show the fault.
conformance: all
	@scripts/install-packages gcc-12-source xz-utils csmith libcsmith-dev llvm-14 libcereal-dev cvise
	@python3 -B test/harness/robustness.py --build $(BUILD) --jobs $(JOBS) $(ROBUSTNESS)
	@python3 -B test/harness/conformance.py --build $(BUILD) --jobs $(JOBS) $(CONFORMANCE)
	@python3 -B test/harness/openmp_suite.py --build $(BUILD) --jobs $(JOBS) --qx
	@python3 -B test/harness/same_output.py --build $(BUILD) --jobs $(JOBS) --torture 10

bench: all
	@scripts/install-packages gcc-12-source xz-utils llvm-14 valgrind
	@bench/compile-time --build $(BUILD) --jobs $(JOBS)
	@bench/simulator-speed $(BUILD)
	@bench/code-quality --build $(BUILD) --jobs $(JOBS)

sanitize:
	@scripts/install-packages libclang-rt-14-dev
	@$(MAKE) test BUILD=$(BUILD)/sanitize CMAKE_FLAGS=-DSIMDGEN_SANITIZE=ON

# Line and function coverage of the products, simdgen and the driver library behind qx-clang, over `make test`. Each
# program writes its counts into one file, merged as it goes (%m), in the coverage build's profiles/.
COVERAGE = $(BUILD)/coverage
PRODUCTS = $(COVERAGE)/bin/simdgen -object $(COVERAGE)/lib/libclang-cpp-qx.so
coverage:
	@scripts/install-packages libclang-rt-14-dev llvm-14
	@rm -rf $(COVERAGE)/profiles
	@LLVM_PROFILE_FILE=$(abspath $(COVERAGE))/profiles/%m.profraw \
	  $(MAKE) test BUILD=$(COVERAGE) CMAKE_FLAGS=-DSIMDGEN_COVERAGE=ON
	@llvm-profdata-14 merge -sparse $(COVERAGE)/profiles/*.profraw -o $(COVERAGE)/coverage.profdata
	@llvm-cov-14 report $(PRODUCTS) -instr-profile=$(COVERAGE)/coverage.profdata \
	  -ignore-filename-regex='(^|/)(platform|test|usr)/' | tail -1 | \
	  awk '{ print "coverage of the products: lines " $$10 ", functions " $$7 }'

format:
	@scripts/install-packages clang-format-14
	@clang-format-14 -i $(SOURCES)

lint: all
	@scripts/install-packages clang-tidy-14
	@run-clang-tidy-14 -quiet -p $(BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
