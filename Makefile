# SPDX-License-Identifier: GPL-3.0-or-later
# The whole set-up on a fresh Debian machine:
#   make run   installs what building and running need, builds, and starts the program in run/
#   make test  installs the tests' tools as well, builds, and runs every test headless
#   make install [PREFIX=/usr/local]  installs the program, its launcher, icons and menu entry
#   make deb [MAINTAINER='Name <address>']  builds the Debian package in $(BUILD)/deb/
BUILD   ?= build
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps test-deps build run test install deb clean

all: build

# The Debian packages, by what needs them. debian/control is the one list of what building
# (Build-Depends, but for debhelper, which only the package build uses) and running
# (Depends) take; deps.txt has the tests' tools; make deb and make bench name their own.
# Debian leaves build-essential (the compiler, the C library's headers) out of every
# Build-Depends as always there, which a fresh minimal system is not: we name it here.
control_field = $(filter-out debhelper-compat,$(shell awk -v f='$(1):' '/^[^ ]/ { on = ($$1 == f) } \
  on { sub("^" f, ""); n = split($$0, item, ","); \
       for (i = 1; i <= n; i++) { split(item[i], word, " "); if (word[1] ~ /^[a-z0-9]/) print word[1] } }' debian/control))
BUILD_PKGS ?= build-essential $(call control_field,Build-Depends)
RUN_PKGS   ?= $(call control_field,Depends)
TEST_PKGS  ?= $(strip $(shell sed -e 's/\#.*//' deps.txt))
DEB_PKGS   ?= debhelper dpkg-dev lintian appstream
BENCH_PKGS ?= gnuplot-nox locales valgrind

# $(call need,PACKAGES,WHAT FOR) installs those of PACKAGES that are missing, through
# apt-get: as root directly, else through sudo when sudo can work here (it needs no
# password, or the user is one of the sudo group at a terminal, where sudo asks for it).
# Anyone else is told the command an administrator must run, and nothing is tried. Another
# package manager holding apt's locks is waited for (APT_LOCK_WAIT seconds), and said so.
APT_LOCK_WAIT ?= 600
APT := DEBIAN_FRONTEND=noninteractive $$sudo apt-get -o DPkg::Lock::Timeout=$(APT_LOCK_WAIT) \
	-o Acquire::http::Timeout=30 -o Acquire::https::Timeout=30 -o Acquire::Retries=2
define need
missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
[ -z "$$missing" ] || { \
  missing=$$(echo $$missing); sudo=; \
  if [ "$$(id -u)" != 0 ]; then \
    if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || \
       { [ -t 0 ] && id -nG | tr ' ' '\n' | grep -qx -e sudo -e admin -e wheel; }; }; then sudo=sudo; \
    else \
      echo "Missing Debian packages for $(2): $$missing" >&2; \
      echo "Installing them needs an administrator (root, or sudo rights), who can run:" >&2; \
      echo "    apt-get install --no-install-recommends $$missing" >&2; \
      echo "then run make again." >&2; \
      exit 1; \
    fi; \
  fi; \
  echo "Installing what $(2) needs: $$missing"; \
  waited=0; \
  until out=$$($(APT) update 2>&1); do \
    if ! printf '%s' "$$out" | grep -q 'Could not get lock'; then printf '%s\n' "$$out" >&2; \
      echo "The package lists could not be fetched: is the package mirror in /etc/apt/sources.list* reachable?" >&2; exit 1; fi; \
    if [ $$waited -ge $(APT_LOCK_WAIT) ]; then printf '%s\n' "$$out" >&2; exit 1; fi; \
    [ $$waited -gt 0 ] || echo "Waiting for another package manager to release apt's lists (up to $(APT_LOCK_WAIT) s)..."; \
    sleep 5; waited=$$((waited + 5)); \
  done; \
  printf '%s\n' "$$out" | grep -e '^W: Failed to fetch' -e '^E:' >&2 && \
    echo "apt-get update could not reach a package mirror (above); what it lists may be old or missing." >&2; \
  $(APT) install -y --no-install-recommends $$missing || { \
    echo "Installing $$missing failed (see apt-get's words above; a package mirror" \
         "that did not answer is named there, from /etc/apt/sources.list*)." >&2; exit 1; }; \
}
endef

deps:
	@$(call need,$(BUILD_PKGS) $(RUN_PKGS),building and running Pokrmák)
test-deps: deps
	@$(call need,$(TEST_PKGS),make test)

# $(call configure,FOLDER,OPTIONS): a folder without build.ninja has never been configured
# whole (the last configure failed, say for want of a package), so whatever that attempt
# left in its cache is thrown away, not trusted.
configure = cmake $(if $(wildcard $(1)/build.ninja),,--fresh) -S . -B $(1) -G Ninja $(2)

$(BUILD)/build.ninja: | deps
	$(call configure,$(BUILD))

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests are built by make test.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pokrmak
	@mkdir -p run
	@for f in maso.dat bezmasa.dat sladka.dat; do [ -e run/$$f ] || cp assets/samples/$$f run/$$f; done
	cd run && ../$(BUILD)/pokrmak

# The sanitizer and fuzz runs come first, so that the last line is the whole suite's own
# closing line.
test: build test-deps
	$(MAKE) --no-print-directory test-asan test-fuzz
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Only the program is installed, so only the program is built.
install: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pokrmak
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built by the book (debian/, dpkg-buildpackage: the distribution's
# hardening flags, a stripped program and its -dbgsym package) from a copy of the tree,
# since dpkg-buildpackage writes its results beside the source folder. The copy gets the
# packager's name as maintainer: MAINTAINER, else DEBFULLNAME and DEBEMAIL, else git's user.
DEB_DIR    := $(BUILD)/deb
MAINTAINER ?= $(shell n="$${DEBFULLNAME:-$$(git config user.name)}"; m="$${DEBEMAIL:-$$(git config user.email)}"; \
                [ -n "$$n" ] && [ -n "$$m" ] && echo "$$n <$$m>")
deb: deps
	@$(call need,$(DEB_PKGS),make deb)
	@[ -n "$(MAINTAINER)" ] || { echo "make deb: the package needs its maintainer:" \
	  "make deb MAINTAINER='Name <address>' (or set DEBFULLNAME and DEBEMAIL)" >&2; exit 2; }
	rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/src
	tar -cf - --exclude=./.git --exclude='./build*' --exclude=./$(BUILD) --exclude=./run \
	  --exclude=./out --exclude='./obj-*' . | tar -xf - -C $(DEB_DIR)/src
	cd $(DEB_DIR)/src && M='$(MAINTAINER)' perl -pi \
	  -e 's/^Maintainer: .*/Maintainer: $$ENV{M}/; s/^ -- .*?>(  .*)$$/ -- $$ENV{M}$$1/' \
	  debian/control debian/changelog
	cd $(DEB_DIR)/src && dpkg-buildpackage -b -us -uc
	@# AppStream 1.0 (Debian 13) warns that the metainfo names no home page, and newer lintian
	@# reports that as the tag below (older lintian knows no such tag). Pokrmák has no home
	@# page, and one made up would be worse; the tag is let pass only while that is all
	@# AppStream says.
	tag=appstream-metadata-validation-failed; suppress=; \
	if lintian-explain-tags $$tag >/dev/null 2>&1; then \
	  said=$$(appstreamcli validate-tree --no-net $(DEB_DIR)/src/debian/pokrmak 2>&1 | grep -E '^ *[EW]:'); \
	  if [ "$$(echo "$$said" | sed 's/^ *//')" = "W: cz.pokrmak.Pokrmak:~: url-homepage-missing" ]; then \
	    suppress="--suppress-tags $$tag"; fi; \
	fi; \
	lintian --fail-on error,warning --display-info $$suppress $(DEB_DIR)/*.changes
	@ls $(DEB_DIR)/*.deb

clean:
	rm -rf $(BUILD)

# make bench: Release build in build-bench, then the figures (docs/bench.md, docs/bench-load.png).
# Its own packages (the plot, the Czech locale's sources) are BENCH_PKGS above.
BENCH_BUILD ?= build-bench
# Runs per figure (medians of alternated runs); three keep the whole of make bench within
# about a quarter of an hour.
BENCH_RUNS  ?= 3
.PHONY: bench
bench: deps
	@$(call need,$(BENCH_PKGS),make bench)
	@locale -a | grep -qix 'cs_CZ\.cp1250' || $(SUDO) localedef -i cs_CZ -f CP1250 cs_CZ.CP1250
	$(call configure,$(BENCH_BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pokrmak bench_bare_qt bench_startup bench_list bench_editor bench_typing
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
test-asan: test-deps
	$(call configure,$(ASAN_BUILD),-DPOKRMAK_SANITIZE=ON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
fuzz-build: test-deps
	CC=clang CXX=clang++ $(call configure,$(FUZZ_BUILD),-DPOKRMAK_FUZZ_RUNS=$(FUZZ_RUNS) -DPOKRMAK_FUZZ_SECONDS=$(FUZZ_SECONDS))
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure -j $(JOBS)
fuzz: fuzz-build
	cmake --build $(FUZZ_BUILD) --target fuzz

# What each set of packages is (make print-pkgs): the lists the targets above install from.
.PHONY: print-pkgs
print-pkgs:
	@echo "build: $(BUILD_PKGS)"; echo "run: $(RUN_PKGS)"; echo "test: $(TEST_PKGS)"
	@echo "deb: $(DEB_PKGS)"; echo "bench: $(BENCH_PKGS)"
