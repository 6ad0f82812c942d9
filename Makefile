# SPDX-License-Identifier: MIT
# A thin front over CMake: `make run` builds and runs the command, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
RELEASE := $(BUILD)/release
TESTING := $(BUILD)/testing
SANITIZE := $(BUILD)/sanitize
SANITIZE_THREADS := $(BUILD)/sanitize-threads
FUZZ := $(BUILD)/fuzz
MATRIX := $(BUILD)/matrix
COVERAGE := $(BUILD)/coverage
# The machine of `make cross`, as Debian names it: one of cmake/machines.txt. NATIVE=1 runs its
# programs without the emulator, where the kernel runs them.
ARCH ?= arm64
CROSS := $(BUILD)/cross-$(ARCH)$(if $(NATIVE),-native)
# The Debian release of `make distribution-root`: this machine's, or another (bookworm, trixie, sid).
SUITE ?= $(shell . /etc/os-release && echo $$VERSION_CODENAME)
LINT := $(BUILD)/lint
FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local
# What make install put in place, for make uninstall; make clean keeps it.
INSTALLED := $(BUILD)/installed-files.txt
SOURCES := $(wildcard machineid/*.h machineid/*.cpp machineid/include/*.h machineid/include/*/*.h platform/*.h platform/*.cpp \
                      telemetry/*.h telemetry/*.cpp tests/*.h tests/*.cpp tests/*.c tests/consumer/*.c tests/consumer/*.cpp \
                      tests/subproject/*.cpp tests/fuzz/*.h tests/fuzz/*.cpp bench/*.cpp cmake/*.cpp python/machineid/*.c)
# $(call q,VALUE): VALUE as one word of the shell, whatever it holds (a space, a quote, a $), for
# every value that a user may set and that reaches a command.
q = '$(subst ','\'',$(1))'
# The developers' targets (every one below `package`) treat a compiler warning as an error and need
# the tests' GoogleTest; a user's build does neither.
DEVELOPER := -DTELEMETRY_WERROR=ON -DTELEMETRY_TESTS=ON
# $(call writable,DIR): fails, in one line, where DIR, or the first folder on its way that exists, is
# not this user's to write, as in a tree of another user's: a folder of one's own takes the builds.
writable = @dir=$(call q,$(1)); while [ ! -e "$$dir" ]; do dir=$$(dirname "$$dir"); done; [ -w "$$dir" ] || \
  { echo "make: $$dir is not yours to write: give the builds a folder of your own, as in $(strip make $(MAKECMDGOALS)) BUILD=~/telemetry-build" >&2; exit 1; }
# The one clang whose fuzzer, formatter and static checks every supported release has.
CLANG_VERSION := 19

.PHONY: all release run install uninstall dist package node-package testing test package-test quick sanitize sanitize-threads fuzz matrix cross \
        architectures coverage \
        distribution-root bench lint format clean

all: release

# PREFIX and DESTDIR reach the commands through the environment alone, as data, whatever bytes they
# hold: a recipe never spells them.
release install: export PREFIX := $(PREFIX)

# The executable as it ships, and the library, shared and static, for PREFIX.
release:
	$(call writable,$(RELEASE))
	packaging/install.sh check PREFIX "$$PREFIX"
	cmake -S . -B $(call q,$(RELEASE)) -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$$PREFIX"
	cmake --build $(call q,$(RELEASE)) -j $(call q,$(JOBS))

run: release
	$(call q,$(RELEASE)/telemetry/telemetry)

# The command and its manual page, the machineid library with its headers, manual page, CMake
# package and pkg-config file, and its Python module, byte-compiled, stripped, under PREFIX (and
# DESTDIR, for staging); COMPONENT (command, library, development or python) installs one part
# alone. The prefix is given when the build is configured, so that /usr gets the system's library
# folder. Under /usr/local, the dynamic loader finds the shared library once `ldconfig` has run. The
# record of what it put in place, and of the folders it made, is $(INSTALLED) (packaging/install.sh).
install: release
	packaging/install.sh install $(call q,$(RELEASE)) $(call q,$(INSTALLED)) $(if $(COMPONENT),$(call q,$(COMPONENT)))

# Removes every file that make install put in place, whatever PREFIX, DESTDIR and COMPONENT it was
# given, that is still what it put there, and the folders that it made and are left empty (never
# what they hold); it says what it left, and why. With sudo where the install took it. (A package
# of the system's own is not touched: its files are not in the record.)
uninstall:
	packaging/install.sh uninstall $(call q,$(INSTALLED))

# The release tarball, $(BUILD)/dist/telemetry-VERSION.tar.gz: the same bytes wherever it is made.
dist:
	$(call writable,$(BUILD)/dist)
	packaging/dist.sh $(call q,$(BUILD)/dist) $(call q,$(BUILD))

# The npm package of the Node.js module, with an addon for each machine whose compiler is here, in
# $(BUILD)/npm.
node-package:
	$(call writable,$(BUILD)/npm)
	packaging/npm-pack.sh $(call q,$(BUILD)/npm)

# The packages, built from the release tarball by the distributions' own tools: the Debian source
# package and its binary packages (the command, the shared library, the development files and the
# debug packages of the first two), and the RPMs of the command and of the library, in
# $(BUILD)/package.
package:
	$(call writable,$(BUILD)/package)
	packaging/package.sh $(call q,$(BUILD)/package)

# A debug build with the tests, whose end-to-end runs cover both its executable and the release one.
testing: release
	$(call writable,$(TESTING))
	cmake -S . -B $(call q,$(TESTING)) -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON $(DEVELOPER) -DTELEMETRY_RELEASE_DIR="$$(cd $(call q,$(RELEASE)) && pwd)"
	cmake --build $(call q,$(TESTING)) -j $(call q,$(JOBS))

# Every test of the command's and the library's behaviour. CTest shows a test's output only when it
# fails; the reasons for the skipped ones and its summary follow.
test: testing
	tests/run.sh $(call q,$(TESTING)) $(call q,$(JOBS)) --label-exclude packages $(if $(LABELS),--label-regex $(call q,$(LABELS)))

# The packages, built by the distributions' own tools from the release tarball and checked.
package-test: testing
	tests/run.sh $(call q,$(TESTING)) $(call q,$(JOBS)) --label-regex packages

# The developer's loop: the unit, library and end-to-end tests alone, in seconds.
quick: testing
	tests/run.sh $(call q,$(TESTING)) $(call q,$(JOBS)) --label-regex quick

# The tests of make test again, under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(call q,$(SANITIZE)) -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON -DTELEMETRY_SANITIZE=ON $(DEVELOPER)
	cmake --build $(call q,$(SANITIZE)) -j $(call q,$(JOBS))
	tests/run.sh $(call q,$(SANITIZE)) $(call q,$(JOBS)) --label-exclude 'packages|sources'

# The library under ThreadSanitizer, of clang and of g++: sixteen threads that make every call at once.
sanitize-threads:
	.ci/sanitize-threads $(call q,$(SANITIZE_THREADS)) $(call q,$(JOBS)) $(call q,$(CLANG_VERSION))

# Each fuzzer for FUZZ_SECONDS from the committed seeds, which both share; any finding fails.
fuzz:
	cmake -S . -B $(call q,$(FUZZ)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-$(call q,$(CLANG_VERSION)) \
	  -DCMAKE_C_COMPILER=clang-$(call q,$(CLANG_VERSION)) -DTELEMETRY_FUZZ=ON -DBUILD_TESTING=OFF $(DEVELOPER)
	cmake --build $(call q,$(FUZZ)) -j $(call q,$(JOBS))
	for target in trim read; do \
	  mkdir -p $(call q,$(FUZZ))/found-$$target && \
	  $(call q,$(FUZZ))/tests/fuzz/fuzz_$$target -max_total_time=$(call q,$(FUZZ_SECONDS)) -print_final_stats=1 \
	    -artifact_prefix=$(call q,$(FUZZ))/ $(call q,$(FUZZ))/found-$$target tests/fuzz/corpus || exit 1; \
	done

# The command and the library built as users and distributions build them: build types,
# distribution flags, LTO, each compiler version this machine has, each linker, a non-English
# locale, coverage, cross compilers; each result checked end to end or by its suite.
matrix: testing
	.ci/matrix $(call q,$(MATRIX)) $(call q,$(TESTING)/tests/e2e_tests)

# Everything cross-built for the machine ARCH with Debian's cross compiler (cmake/cross.cmake), and
# the whole suite run under qemu-user; with LABELS, the tests of those labels alone (a regular
# expression: LABELS=packages runs the package test).
cross:
	cmake -S . -B $(call q,$(CROSS)) -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DTELEMETRY_CROSS=$(call q,$(ARCH)) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON $(if $(NATIVE),-DTELEMETRY_RUN_NATIVELY=ON) $(DEVELOPER)
	cmake --build $(call q,$(CROSS)) -j $(call q,$(JOBS))
	tests/run.sh $(call q,$(CROSS)) $(call q,$(JOBS)) --label-exclude sources $(if $(LABELS),--label-regex $(call q,$(LABELS)))

# make cross for every machine that Debian releases for but this one, several at a time, and i386
# natively too where the kernel runs it.
architectures:
	.ci/architectures $(call q,$(BUILD)) $(call q,$(JOBS))

# A line-coverage report of the library and the command from the tests of make test, built for coverage
# (the program on the C library then): a table per file here, and $(COVERAGE)/coverage/index.html.
coverage:
	cmake -S . -B $(call q,$(COVERAGE)) -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON -DCMAKE_CXX_FLAGS=--coverage \
	  -DCMAKE_C_FLAGS=--coverage $(DEVELOPER)
	cmake --build $(call q,$(COVERAGE)) -j $(call q,$(JOBS))
	.ci/coverage $(call q,$(COVERAGE)) $(call q,$(JOBS))

# As root: the packages built and checked, and the suite run, in a clean Debian root of SUITE as
# distributions build in (debootstrap, then chroot).
distribution-root:
	.ci/distribution-root $(call q,$(BUILD)/distribution-root-$(SUITE)) $(call q,$(SUITE))

# Speed, system calls, instructions, memory and size beside the floors and the system's own tools,
# and the library beside libsystemd.
bench: release
	bench/run $(call q,$(RELEASE)/telemetry/telemetry)

# clang-format over every C and C++ file, clang-tidy over the command's, the platform's and the
# library's, shellcheck over the scripts, and the names that the pages give (.ci/names); prints
# nothing when all is clean, and fails on any finding.
lint:
	@.ci/lint $(call q,$(LINT)) $(call q,$(JOBS)) $(call q,$(CLANG_VERSION)) $(SOURCES)

format:
	clang-format-$(call q,$(CLANG_VERSION)) -i $(SOURCES)

# Everything built, but the record of an install, which make uninstall still needs.
clean:
	[ ! -d $(call q,$(BUILD)) ] || find $(call q,$(BUILD)) -mindepth 1 -maxdepth 1 ! -path $(call q,$(INSTALLED)) -exec rm -rf {} +
	@[ ! -e $(call q,$(INSTALLED)) ] || echo "make clean kept" $(call q,$(INSTALLED)) "for make uninstall"
