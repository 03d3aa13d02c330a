# The whole set-up on a fresh Debian machine:
#   make run   installs what is missing, builds, and starts the program in run/
#   make test  installs what is missing, builds, and runs every test headless
BUILD   ?= build
JOBS    ?= $(shell nproc)
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PKGS    := $(shell sed -e 's/\#.*//' deps.txt)

.PHONY: all deps build run test clean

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

clean:
	rm -rf $(BUILD)
