# The commands a new user needs; see README.md.
#   make run    install what is missing, build, start the kitchen terminal
#   make test   install what is missing, build, run every test
#   make bench  build optimised and run the benchmarks
#   make soak   build, then sell on every register family's counterpart under
#               FAULTS=n seeded faults (SEED=s, KINDS=a,b, SKIP=family/kind)
#               and count the register against the store

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
BUILD_RELEASE := build-release
export CCACHE_BASEDIR := $(CURDIR)
# Sources built with precompiled headers stay cacheable.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps build test run bench soak clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	bash tools/run-tests.sh $(BUILD) $(JOBS)

# The cloud stand-in with the demo venue and the terminal pointed at it; extra
# terminal switches in RUN_ARGS. Without a display: a screenshot, then stop.
run: build
	bash tools/run-terminal.sh $(BUILD) $(RUN_ARGS)

$(BUILD_RELEASE)/build.ninja: | deps
	cmake --preset release

bench: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS)
	bash tools/run-benchmarks.sh $(BUILD_RELEASE)

FAULTS ?= 2000
soak: build
	python3 tools/fiscal-soak/soak.py --faults $(FAULTS) \
	    --helper $(BUILD)/src/vl4Core/vl4Lib/tests/vl4Lib_fiscal_helper \
	    --rvk10-emulator $(BUILD)/tools/rvk10-emulator/rvk10-emulator --rvk10-library $(BUILD)/rvk10/librvk10.so \
	    --oxdrvjson-emulator $(BUILD)/tools/oxdrvjson-emulator/oxdrvjson-emulator \
	    $(if $(SEED),--seed $(SEED)) $(if $(KINDS),--kinds $(KINDS)) $(if $(SKIP),--skip $(SKIP))

clean:
	rm -rf $(BUILD) $(BUILD_RELEASE)
