# make demo  - sets up, builds and runs the semiannual calculation on the demo company
# make test  - sets up, builds and runs the whole test suite
# make sanitize - the test suite built with address and undefined-behaviour sanitizers
# make bench - the benchmarks (see README)
# make fuzz-smoke - a few seconds of each fuzzer of tests/fuzz (clang with libFuzzer)

BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_DIR ?= $(BUILD)/demo
FUZZ_BUILD ?= $(BUILD)-fuzz-clang
FUZZ_SECONDS ?= 10

.PHONY: all setup configure build test demo sanitize bench fuzz-smoke clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD) $(DEMO_DIR)

sanitize: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DRETEFUENTE_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

# A fixed number of inputs from a fixed seed: the same run on every machine.
FUZZ_RUNS ?= 20000
fuzz-smoke: setup
	@FUZZ_RUNS=$(FUZZ_RUNS) bash tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(FUZZ_BUILD)
