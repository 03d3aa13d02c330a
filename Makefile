# SPDX-License-Identifier: GPL-3.0-or-later
# The whole set-up on a fresh Debian machine:
#   make run   installs what is missing, builds, and starts the program in run/
#   make test  installs what is missing, builds, and runs every test headless
#   make install [PREFIX=/usr/local]  installs the program, its launcher, icons and menu entry
#   make deb [MAINTAINER='Name <address>']  builds the Debian package in $(BUILD)/deb/
BUILD   ?= build
JOBS    ?= $(shell nproc)
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX  ?= /usr/local
PKGS    := $(shell sed -e 's/\#.*//' deps.txt)

.PHONY: all deps build run test install deb clean

all: build

# What to install: the build dependencies that debian/control names, then the tools of the
# tests and make targets that deps.txt names. Another package manager holding apt's locks
# is waited for (APT_LOCK_WAIT seconds), and said so.
APT_LOCK_WAIT ?= 600
APT := DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get -o DPkg::Lock::Timeout=$(APT_LOCK_WAIT)
define apt_update
waited=0; \
until out=$$($(APT) update 2>&1); do \
  if ! printf '%s' "$$out" | grep -q 'Could not get lock'; then printf '%s\n' "$$out" >&2; exit 1; fi; \
  if [ $$waited -ge $(APT_LOCK_WAIT) ]; then printf '%s\n' "$$out" >&2; exit 1; fi; \
  [ $$waited -gt 0 ] || echo "Waiting for another package manager to release apt's lists (up to $(APT_LOCK_WAIT) s)..."; \
  sleep 5; waited=$$((waited + 5)); \
done; printf '%s\n' "$$out" | tail -n 1
endef

deps:
	@missing=$$(for p in $(PKGS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	command -v dpkg-checkbuilddeps >/dev/null && dpkg-checkbuilddeps 2>/dev/null; build_ok=$$?; \
	if [ -n "$$missing" ] || [ $$build_ok != 0 ]; then \
	  if [ -n "$(SUDO)" ] && ! command -v sudo >/dev/null; then \
	    echo "Missing Debian packages; install them as root (make deps), or install sudo." >&2; exit 1; \
	  fi; \
	  echo "Installing what is missing of debian/control's Build-Depends$${missing:+ and of deps.txt:}" $$missing; \
	  $(apt_update) && \
	  $(APT) install -y --no-install-recommends dpkg-dev && \
	  $(APT) build-dep -y --no-install-recommends ./ && \
	  { [ -z "$$missing" ] || $(APT) install -y --no-install-recommends $$missing; }; \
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

# The Debian package, built by the book (debian/, dpkg-buildpackage: the distribution's
# hardening flags, a stripped program and its -dbgsym package) from a copy of the tree,
# since dpkg-buildpackage writes its results beside the source folder. The copy gets the
# packager's name as maintainer: MAINTAINER, else DEBFULLNAME and DEBEMAIL, else git's user.
DEB_DIR    := $(BUILD)/deb
MAINTAINER ?= $(shell n="$${DEBFULLNAME:-$$(git config user.name)}"; m="$${DEBEMAIL:-$$(git config user.email)}"; \
                [ -n "$$n" ] && [ -n "$$m" ] && echo "$$n <$$m>")
deb: deps
	@[ -n "$(MAINTAINER)" ] || { echo "make deb: the package needs its maintainer:" \
	  "make deb MAINTAINER='Name <address>' (or set DEBFULLNAME and DEBEMAIL)" >&2; exit 2; }
	rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/src
	tar -cf - --exclude=./.git --exclude='./build*' --exclude=./$(BUILD) --exclude=./run \
	  --exclude=./out --exclude='./obj-*' . | tar -xf - -C $(DEB_DIR)/src
	cd $(DEB_DIR)/src && M='$(MAINTAINER)' perl -pi \
	  -e 's/^Maintainer: .*/Maintainer: $$ENV{M}/; s/^ -- .*?>(  .*)$$/ -- $$ENV{M}$$1/' \
	  debian/control debian/changelog
	cd $(DEB_DIR)/src && dpkg-buildpackage -b -us -uc
	lintian --fail-on error,warning --display-info $(DEB_DIR)/*.changes
	@ls $(DEB_DIR)/*.deb

clean:
	rm -rf $(BUILD)

# make bench: Release build in build-bench, then the figures (docs/bench.md, docs/bench-load.png).
# Its own packages (the plot, the Czech locale's sources) are installed here, not in deps.txt.
BENCH_BUILD ?= build-bench
BENCH_PKGS  := gnuplot-nox locales
# Runs per figure (medians of alternated runs); three keep the whole of make bench within
# about a quarter of an hour.
BENCH_RUNS  ?= 3
.PHONY: bench
bench: deps
	@missing=$$(for p in $(BENCH_PKGS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@locale -a | grep -qix 'cs_CZ\.cp1250' || $(SUDO) localedef -i cs_CZ -f CP1250 cs_CZ.CP1250
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pokrmak bench_bare_qt bench_startup bench_list bench_editor
	python3 bench/run_bench.py $(BENCH_BUILD) --runs $(BENCH_RUNS)
	python3 bench/run_table.py $(BENCH_BUILD) --runs $(BENCH_RUNS)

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
