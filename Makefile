BUILD ?= build
JOBS ?= $(shell nproc)
# Extra CMake settings for the build folder, e.g. -DORVEX_SANITIZE=ON (see cmake/guards.cmake).
CMAKE_ARGS ?=
# The demo application folder used by `make run`: the database and orvex.conf live here.
RUN_HOME ?= $(CURDIR)/$(BUILD)/app

# Sanitizer run-time settings: the first report of any kind fails the test that caused it, with
# its stack; leak checking stays on at exit.
SANITIZE_ENV = \
	ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=report_objects=1:suppressions=$(CURDIR)/scripts/lsan-suppressions.txt

.PHONY: deps configure build build-run run test test-werror test-sanitize bench package format \
	check-format clean

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

# Everything: the program, every test program and, unless configured without them, the benchmarks.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what `make run` starts, so a first window does not wait for the tests to compile.
build-run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvex patients

run: build-run
	@mkdir -p $(RUN_HOME)
	@ORVEX_HOME=$(RUN_HOME) $(BUILD)/app/orvex

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The guard-rail builds, each in a folder of its own so they never rebuild the ordinary one, and
# each building only the programs and tests, not the benchmarks.
# The warnings build has the ordinary build's warnings and optimisation, as errors, and no debug
# information, which changes no generated code. CI builds its ordinary build with these settings
# (.ci/run), so that one build and one test run are both; its package is stripped in any case.
WERROR_ARGS = -DORVEX_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG'
# The sanitizer build is optimised with -Og and keeps line tables only (-g1), all its reports'
# file and line need: every check is in place as at -O2, it compiles in a third of the time of -O2
# with full debug information, and its tests run as fast as at -O1.
SANITIZE_ARGS = -DORVEX_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-Og -g1 -DNDEBUG'
GUARD_ARGS = -DORVEX_BENCH=OFF
test-werror:
	@$(MAKE) --no-print-directory test BUILD=build-werror CMAKE_ARGS="$(GUARD_ARGS) $(WERROR_ARGS)"

test-sanitize:
	@$(SANITIZE_ENV) $(MAKE) --no-print-directory test BUILD=build-asan \
		CMAKE_ARGS="$(GUARD_ARGS) $(SANITIZE_ARGS)"

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvex_bench
	@$(BUILD)/bench/orvex_bench

# The Debian package, orvex_<version>_<arch>.deb in $(BUILD): the installed programs are a second
# link of the ordinary build's objects (cmake/package.cmake).
package: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_PACKAGE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target package

# Lays out every tracked C++ file as .clang-format says; CI checks it with check-format.
format: deps
	@git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

check-format: deps
	@bash scripts/check-format.sh

clean:
	rm -rf $(BUILD) build-werror build-asan
