# The commands a new user needs; see README.md.
#   make run    install what is missing, build, start the kitchen terminal
#   make test   install what is missing, build, run every test
#   make bench  build optimised and run the benchmarks

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
BUILD_RELEASE := build-release
export CCACHE_BASEDIR := $(CURDIR)
# Sources built with precompiled headers stay cacheable.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps build test run bench clean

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

clean:
	rm -rf $(BUILD) $(BUILD_RELEASE)
