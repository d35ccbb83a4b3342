# Two commands do all the set-up: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20

# ccache (CMake picks it up, see KVF_CCACHE) keeps its cache outside the checkout (~/.cache/ccache or
# $CCACHE_DIR); paths are hashed relative to the checkout, so another checkout of the tree hits too.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all deps configure build run test test-unit test-asan test-fuzz fuzz-long test-e2e test-package deb bench tidy clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVF_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/kvf

# Every test: unit and widget tests, end-to-end tests under Xvfb, the Debian package installed and
# removed (label package; as root only), the unit tests again under ASan+UBSan, and each fuzz target for a
# short bounded time.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS) -LE 'bench'
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-fuzz

test-unit: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS) -LE 'e2e|bench|package'

test-e2e: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -L e2e

test-package: build
	cd $(BUILD) && ctest --output-on-failure -L package

# The Debian package of the build tree: $(BUILD)/kvf_VERSION_ARCH.deb (programs stripped, dependencies
# from dpkg-shlibdeps). Install it with `sudo apt install ./$(BUILD)/kvf_*.deb`.
deb: build
	cd $(BUILD) && cpack -G DEB

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVF_SANITIZE=ON -DKVF_BENCH=OFF -DKVF_WERROR=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --timeout 300 -j $(JOBS) -L 'unit|widget'

test-fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKVF_GUI=OFF -DKVF_BENCH=OFF -DKVF_FUZZ=ON -DKVF_FUZZ_SECONDS=$(FUZZ_SECONDS) -DKVF_WERROR=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure --timeout 300 -L fuzz

# Every fuzz target for MINUTES minutes each, one after the other. New inputs stay in the corpus folders
# of the fuzz build (build-fuzz/fuzz/*/corpus-NAME), so the next run starts where this one stopped;
# the committed seeds in fuzz/corpus are only read. The last lines of each run give inputs/s.
MINUTES ?= 10
fuzz-long: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKVF_GUI=OFF -DKVF_BENCH=OFF -DKVF_FUZZ=ON -DKVF_FUZZ_SECONDS=$(FUZZ_SECONDS) -DKVF_WERROR=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for bin in $(FUZZ_BUILD)/fuzz/*/fuzz_*; do \
	  [ -x "$$bin" ] || continue; name=$$(basename $$bin); work=$$(dirname $$bin)/corpus-$$name; \
	  mkdir -p $$work; echo "== $$name: $(MINUTES) min"; \
	  $$bin -max_total_time=$$(( $(MINUTES) * 60 )) -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
	    $$work fuzz/corpus/$$name 2>&1 | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec)|ERROR|SUMMARY|Test unit written'; \
	done

bench: build
	cd $(BUILD) && for b in bench/*/kvf_bench_* bench/*/*/kvf_bench_*; do [ -x "$$b" ] && "$$b"; done

# clang-tidy (checks in .clang-tidy) over the project's own sources and headers; generated files are skipped.
TIDY_DIRS = app|bench|cli|components|core|crypto|guard|platform|tests|tools|vault
tidy: build
	run-clang-tidy-14 -p $(BUILD) -quiet -j $(JOBS) -header-filter='^$(CURDIR)/($(TIDY_DIRS))/' \
	  '^$(CURDIR)/($(TIDY_DIRS))/.*\.cpp$$'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
