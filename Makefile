# The whole set-up on a fresh Debian machine:
#   make run   installs what is missing, builds, and starts the program in run/
#   make test  installs what is missing, builds, and runs every test headless
#   make install [PREFIX=/usr/local]  installs the program, its launcher, icons and menu entry
#   make deb   builds the Debian package $(BUILD)/pokrmak_VERSION_ARCH.deb
BUILD   ?= build
JOBS    ?= $(shell nproc)
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX  ?= /usr/local
PKGS    := $(shell sed -e 's/\#.*//' deps.txt)

.PHONY: all deps build run test install deb clean

all: build

deps:
	@missing=$$(for p in $(PKGS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p run
	@for f in maso.dat bezmasa.dat sladka.dat; do [ -e run/$$f ] || cp assets/samples/$$f run/$$f; done
	cd run && ../$(BUILD)/pokrmak

# The sanitizer and fuzz runs come first, so that the last line is the whole suite's own
# closing line.
test: build
	$(MAKE) --no-print-directory test-asan test-fuzz
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# make bench: Release build in build-bench, then the figures (docs/bench.md, docs/bench-load.png).
# Its own packages (the plot, the Czech locale's sources) are installed here, not in deps.txt.
BENCH_BUILD ?= build-bench
BENCH_PKGS  := gnuplot-nox locales
.PHONY: bench
bench: deps
	@missing=$$(for p in $(BENCH_PKGS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@locale -a | grep -qix 'cs_CZ\.cp1250' || $(SUDO) localedef -i cs_CZ -f CP1250 cs_CZ.CP1250
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_bare_qt bench_startup bench_list bench_editor
	python3 bench/run_bench.py $(BENCH_BUILD)

# make test-asan: the whole suite again, built with AddressSanitizer and UBSan in
# build-asan; any report fails it. make test-fuzz: each fuzz target for a fixed number of
# inputs (clang build in build-fuzz). make fuzz [FUZZ_SECONDS=60]: each fuzz target for a while.
ASAN_BUILD   ?= build-asan
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS    ?= 20000
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
FUZZ_TARGETS := fuzz_list_text fuzz_list_files
.PHONY: test-asan test-fuzz fuzz fuzz-build
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DPOKRMAK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DPOKRMAK_FUZZ_RUNS=$(FUZZ_RUNS) -DPOKRMAK_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure -j $(JOBS)
fuzz: fuzz-build
	cmake --build $(FUZZ_BUILD) --target fuzz
