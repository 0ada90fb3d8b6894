# The commands people type. The build itself is CMake (host) with the target
# build as an external project; see README.md.
BUILD   ?= build
KERNEL  ?= $(BUILD)/target/probe.bin
JOBS    ?= $(shell nproc)

.PHONY: all deps configure build image run test bench clean

all: build

deps:
	scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# make image KERNEL=raw-kernel.bin   or   make image PAYLOAD=stream.lzma
image: build
ifdef PAYLOAD
	image/link-image -o $(BUILD) -p $(PAYLOAD) -w $(BUILD)/bin/wrap-elf $(BUILD)/target/loader.o
else
	$(BUILD)/bin/pack-kernel $(KERNEL) $(BUILD)/payload.lzma
	image/link-image -o $(BUILD) -p $(BUILD)/payload.lzma -w $(BUILD)/bin/wrap-elf $(BUILD)/target/loader.o
endif
	@echo "image: $(BUILD)/loader.elf ($$(stat -c %s $(BUILD)/loader.bin) bytes of raw image)"

run: deps image
	$(BUILD)/bin/board-sim --symbols $(BUILD)/loader.sym.elf $(BUILD)/loader.elf

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/loader-bench --build $(BUILD)

clean:
	rm -rf $(BUILD)
