# make demo  - sets up, builds and runs the semiannual calculation on the demo company
# make test  - sets up, builds and runs the whole test suite
# make sanitize - the test suite built with address and undefined-behaviour sanitizers
# make bench - the benchmarks (see README)
# make fuzz-smoke - a few seconds of each fuzzer of tests/fuzz (clang with libFuzzer)
# make check - the checks before the tests: layers, format, clang-tidy (README)
# make deb   - the Debian package (CPack), in $(BUILD)-deb/; scripts/check_package.sh tries it

BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(BUILD)/demo
FUZZ_BUILD ?= $(BUILD)-fuzz-clang
FUZZ_SECONDS ?= 10
# ON in the CI build (.ci/run): every warning fails the build.
WERROR ?= OFF

.PHONY: all setup configure build test demo sanitize bench fuzz-smoke check deb clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRETEFUENTE_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The suite runs beside a throwaway PostgreSQL server (scripts/pg_server.sh),
# stopped whatever happens; its URI is in RETEFUENTE_PG_URI.
test: build
	@cd $(BUILD) && bash $(CURDIR)/scripts/pg_server.sh run ctest --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD) $(DEMO_DIR)

sanitize: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRETEFUENTE_SANITIZE=ON -DRETEFUENTE_WERROR=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 bash $(CURDIR)/scripts/pg_server.sh run ctest --output-on-failure -j $(JOBS)

# A release build of its own (optimised as the package is), and a throwaway
# PostgreSQL server that bench/run.sh starts and stops for the server's rows.
bench: setup
	@cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD)-release -j $(JOBS)
	@bash bench/run.sh $(BUILD)-release

# A fixed number of inputs from a fixed seed: the same run on every machine.
FUZZ_RUNS ?= 20000
fuzz-smoke: setup
	@FUZZ_RUNS=$(FUZZ_RUNS) bash tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The layer check, the format check and clang-tidy over the project's sources
# (with the compile commands of $(BUILD), configured but not built).
check: configure
	@bash scripts/check_layers.sh
	@bash scripts/check_format.sh
	@JOBS=$(JOBS) bash scripts/check_tidy.sh $(BUILD)

# A release build that reads only the installed data (not this source tree's).
deb: setup
	@cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRETEFUENTE_SOURCE_DATA=OFF >/dev/null
	@cmake --build $(BUILD)-deb -j $(JOBS)
	@cd $(BUILD)-deb && cpack -G DEB >/dev/null && ls -1 $$(pwd)/*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-deb $(BUILD)-release $(FUZZ_BUILD)
