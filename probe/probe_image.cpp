/*
 * Turns a probe image into one of a chosen size. pad_probe first takes the probe's own bytes with
 * probe_code, which drops earlier padding, then appends bytes such as those padding_code gathers,
 * and seals last, because the size and checksum cover the padding. Bad input is reported by
 * throwing std::runtime_error.
 */
#include "probe/probe_image.h"

#include <stdexcept>

#include "probe/checksum.h"
#include "probe/probe_layout.h"
#include "sim/elf32.h"

namespace probe {

namespace {

// Neither this nor put32 checks bounds: the caller must know that four bytes exist at the offset.
std::uint32_t get32(const Bytes& b, std::uint32_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

void put32(Bytes& b, std::uint32_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = std::uint8_t(v >> (8 * k));
}

// Libraries of the cross toolchain whose code pads the probe.
const char* const padding_sources[] = {
    "/usr/mipsel-linux-gnu/lib/libc.so.6",
    "/usr/mipsel-linux-gnu/lib/libstdc++.so.6",
    "/usr/mipsel-linux-gnu/lib/libm.so.6",
    "/usr/mipsel-linux-gnu/lib/libgcc_s.so.1",
};

}  // namespace

Bytes probe_code(const Bytes& image) {
  if (image.size() < PROBE_HEADER_END || get32(image, PROBE_MAGIC_OFFSET) != PROBE_MAGIC)
    throw std::runtime_error("not a probe kernel image (no probe header)");
  for (std::uint32_t i = 0; i < PROBE_ZERO_BYTES; ++i)
    if (image[i]) throw std::runtime_error("not a probe kernel image (first 1,024 bytes not zero)");
  // The field is read from the image itself, so both ends are tested: the lower bound keeps the
  // whole header in the result, the upper one keeps the copy inside the image.
  const std::uint32_t code = get32(image, PROBE_CODE_SIZE_OFFSET);
  if (code < PROBE_HEADER_END || code > image.size())
    throw std::runtime_error("probe image shorter than its code size");
  return Bytes(image.begin(), image.begin() + code);
}

Bytes padding_code() {
  Bytes out;
  for (const char* path : padding_sources) {
    // Each library has its own try, so one that fails does not stop those after it; only an empty
    // total is an error.
    try {
      const sim::Elf32 elf(sim::read_binary_file(path));
      if (const auto* text = elf.section(".text")) {
        const Bytes code = elf.bytes(text->offset, text->size);
        out.insert(out.end(), code.begin(), code.end());
      }
    } catch (const std::exception&) {
      // a library that is missing only leaves less variety
    }
  }
  if (out.empty()) throw std::runtime_error("no MIPS code to pad with (install g++-mipsel-linux-gnu)");
  return out;
}

// The image must already hold a whole header. The size goes in first because the checksum covers
// it; the checksum's own word counts as zero, so sealing an unchanged image again gives the same
// value.
void seal(Bytes& image) {
  put32(image, PROBE_IMAGE_SIZE_OFFSET, std::uint32_t(image.size()));
  put32(image, PROBE_CHECKSUM_OFFSET, 0);
  put32(image, PROBE_CHECKSUM_OFFSET, image_checksum(image.data(), std::uint32_t(image.size())));
}

Bytes pad_probe(const Bytes& image, std::uint32_t size, const Bytes& padding) {
  Bytes out = probe_code(image);
  if (size < out.size())
    throw std::runtime_error("size " + std::to_string(size) + " is below the probe's code size " +
                             std::to_string(out.size()));
  if (size > PROBE_MAX_IMAGE_SIZE)
    throw std::runtime_error("size " + std::to_string(size) + " is beyond the kernel region's limit " +
                             std::to_string(PROBE_MAX_IMAGE_SIZE));
  // An empty padding would make the loop below divide by zero. At exactly the code size the loop
  // body and its step never run, so empty padding is accepted.
  if (size > out.size() && padding.empty()) throw std::runtime_error("no padding bytes");
  out.reserve(size);
  // The code repeats when it is shorter than the padding needed.
  for (std::size_t i = 0; out.size() < size; i = (i + 1) % padding.size()) out.push_back(padding[i]);
  // The code size field is left as it was, which lets probe_code find the code again in the padded
  // image.
  seal(out);
  return out;
}

}  // namespace probe
