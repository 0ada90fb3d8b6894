# The commands people type. The build itself is CMake (host) with the target
# build as an external project; see README.md.
BUILD   ?= build
KERNEL  ?= $(BUILD)/target/probe.bin
# Where `make image` writes the image.
IMAGE_DIR ?= $(BUILD)
JOBS    ?= $(shell nproc)

.PHONY: all deps configure build drop-image image run test bench clean

all: build

deps:
	scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# make image KERNEL=raw-kernel.bin   or   make image PAYLOAD=stream.lzma
# (the default kernel is the probe kernel). The payload is checked before
# anything is linked; a refused or failed build leaves no image behind.
ifeq ($(origin PAYLOAD),undefined)
image_args = -k "$(KERNEL)"
else ifeq ($(origin KERNEL),file)
image_args = -p "$(PAYLOAD)"
else
image_args = -k "$(KERNEL)" -p "$(PAYLOAD)"
endif

drop-image:
	@rm -f $(addprefix $(IMAGE_DIR)/,loader.bin loader.elf loader.sym.elf loader.map)

image: drop-image build
	image/make-image -b $(BUILD)/bin -t $(BUILD)/target -o $(IMAGE_DIR) $(image_args)

run: deps image
	$(BUILD)/bin/board-sim --symbols $(BUILD)/loader.sym.elf $(BUILD)/loader.elf

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/loader-bench --build $(BUILD)

clean:
	rm -rf $(BUILD)
