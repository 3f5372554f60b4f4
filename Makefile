# The two commands a fresh machine needs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test test-unit test-asan test-deb fuzz install deb clean bench-peers bench-import

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_INSTALL_PREFIX=$(PREFIX)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/startup/tambo $(ARGS)

test: test-unit test-asan test-deb

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTAMBO_SANITIZE=ON -DTAMBO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTAMBO_FUZZ=ON -DTAMBO_TESTS=OFF -DTAMBO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Runs every fuzz target for FUZZ_SECONDS each; any finding fails.
FUZZ_SECONDS ?= 60
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The peer benchmark: tambo, less and info on this machine's Info manuals
# over a pseudo-terminal (bench/peers/peers.py; ROUNDS=N for more rounds).
ROUNDS ?= 7
bench-peers: build
	python3 bench/peers/peers.py --build $(BUILD) --rounds $(ROUNDS)

# Builds only what is installed: the programs, the bundled manual (the man
# pages and the shell completion are copied as they are).
INSTALLED_TARGETS = tambo tambo-build tambo_manual
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built for /usr in a tree of its own without the tests:
# $(DEB_BUILD)/tambo_VERSION_ARCH.deb.
$(DEB_BUILD)/build.ninja:
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTAMBO_TESTS=OFF -DTAMBO_BENCH=OFF

deb: deps $(DEB_BUILD)/build.ninja
	cmake --build $(DEB_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(DEB_BUILD) && cpack -G DEB

# The package unpacked into a scratch root, its programs run there.
test-deb: deb
	scripts/test-deb.sh $(DEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)

# Imports every Info manual of the machine and the man1 section: time, peak
# memory and size against gzip -9 (ARGS=--no-man leaves the section out).
bench-import: build
	$(BUILD)/bench/import_all $(ARGS)
