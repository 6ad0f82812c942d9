# SPDX-License-Identifier: MIT
# A thin front over CMake: `make run` builds and runs the command, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
RELEASE := $(BUILD)/release
TESTING := $(BUILD)/testing
SANITIZE := $(BUILD)/sanitize
FUZZ := $(BUILD)/fuzz
MATRIX := $(BUILD)/matrix
# The machine of `make cross`, as Debian names it (arm64, armel, armhf, i386, ppc64el, riscv64,
# s390x); NATIVE=1 runs its programs without the emulator, where the kernel runs them.
ARCH ?= arm64
CROSS := $(BUILD)/cross-$(ARCH)$(if $(NATIVE),-native)
LINT := $(BUILD)/lint
FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local
SOURCES := $(wildcard machineid/*.h machineid/*.cpp machineid/include/*.h machineid/include/*/*.h platform/*.h platform/*.cpp \
                      telemetry/*.h telemetry/*.cpp tests/*.h tests/*.cpp tests/consumer/*.c tests/consumer/*.cpp \
                      tests/subproject/*.cpp tests/fuzz/*.h tests/fuzz/*.cpp bench/*.cpp)
# The developers' targets (every one below `package`) treat a compiler warning as an error; a user's
# build never does.
DEVELOPER := -DTELEMETRY_WERROR=ON

.PHONY: all release run install dist package testing test sanitize fuzz matrix cross architectures distribution-root \
        bench lint format clean

all: release

# The executable as it ships, and the library, shared and static.
release:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE) -j $(JOBS)

run: release
	$(RELEASE)/telemetry/telemetry

# The command and its manual page, and the machineid library with its headers, manual page, CMake
# package and pkg-config file, stripped, under PREFIX (and DESTDIR, for staging); COMPONENT (command,
# library or development) installs one part alone. The prefix is given when the build is
# configured, so that /usr gets the system's library folder.
install: release
	DESTDIR=$(DESTDIR) cmake --install $(RELEASE) --strip $(if $(COMPONENT),--component $(COMPONENT))

# The release tarball, $(BUILD)/dist/telemetry-VERSION.tar.gz: the same bytes wherever it is made.
dist:
	packaging/dist.sh $(BUILD)/dist

# The packages, built from the release tarball by the distributions' tools: the Debian packages
# (the command, the shared library, the development files and the debug packages of the first two)
# and the command's RPM, in $(BUILD)/package.
package:
	packaging/package.sh $(BUILD)/package

# A debug build with the tests, whose end-to-end runs cover both its executable and the release one.
testing: release
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON $(DEVELOPER) -DTELEMETRY_RELEASE_DIR=$(abspath $(RELEASE))
	cmake --build $(TESTING) -j $(JOBS)

# CTest shows a test's output only when it fails; the reasons for the skipped ones and its summary follow.
test: testing
	tests/run_ctest.sh $(TESTING) $(JOBS)

# The whole unit and end-to-end suite again, under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DBUILD_SHARED_LIBS=ON -DTELEMETRY_SANITIZE=ON $(DEVELOPER)
	cmake --build $(SANITIZE) -j $(JOBS)
	tests/run_ctest.sh $(SANITIZE) $(JOBS)

# Each fuzzer for FUZZ_SECONDS from the committed seeds; any finding fails.
fuzz:
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTELEMETRY_FUZZ=ON \
	  -DBUILD_TESTING=OFF $(DEVELOPER)
	cmake --build $(FUZZ) -j $(JOBS)
	for target in trim read; do \
	  mkdir -p $(FUZZ)/found-$$target && \
	  $(FUZZ)/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ)/ $(FUZZ)/found-$$target tests/fuzz/corpus/$$target || exit 1; \
	done

# The command built as users and distributions build it (build types, distribution flags, LTO,
# clang 14, 16 and 19), each result checked end to end.
matrix: testing
	tests/build_matrix.sh $(MATRIX) $(TESTING)/tests/e2e_tests

# Everything cross-built for the machine ARCH with Debian's cross compiler (cmake/TRIPLET.cmake),
# and the whole suite run under qemu-user.
cross:
	triplet=$$(dpkg-architecture -a$(ARCH) -qDEB_HOST_GNU_TYPE 2>/dev/null) && \
	  cmake -S . -B $(CROSS) -DCMAKE_TOOLCHAIN_FILE=cmake/$$triplet.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_SHARED_LIBS=ON $(if $(NATIVE),-DTELEMETRY_RUN_NATIVELY=ON) $(DEVELOPER)
	cmake --build $(CROSS) -j $(JOBS)
	tests/run_ctest.sh $(CROSS) $(JOBS)

# make cross for every machine that Debian releases for but this one, several at a time, and i386
# natively too where the kernel runs it.
architectures:
	tests/every_architecture.sh $(BUILD) $(JOBS)

# As root: the packages built and checked, and the suite run, in a clean Debian root as distributions
# build in (debootstrap, then chroot).
distribution-root:
	tests/distribution_root.sh $(BUILD)/distribution-root

# Speed, system calls, instructions, memory and size beside the floors and the system's own tools.
bench: release
	bench/run $(RELEASE)/telemetry/telemetry

# clang-format over every C and C++ file, clang-tidy over the command's, the platform's and the
# library's; prints nothing when all is clean, and fails on any finding.
lint:
	@tests/lint.sh $(LINT) $(JOBS) $(SOURCES)

format:
	clang-format -i $(SOURCES)

clean:
	rm -rf $(BUILD)
