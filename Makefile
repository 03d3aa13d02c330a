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

test: build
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
