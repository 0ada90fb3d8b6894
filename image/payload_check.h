// The image build's test of a payload before anything is linked around it:
// the boot's own header reading and decoder, run on the host, and a refusal
// of every payload that cannot boot a kernel. Stricter than the boot, which
// tests neither the declared size's high half nor how the stream ends.
#pragma once

#include "boot/lzma_decoder.h"

#include <cstdint>
#include <span>
#include <string>

namespace image {

struct PayloadCheck {
    // What the header says, as far as it could be read.
    std::uint8_t properties = 0;
    LzmaParameters parameters{};  // valid when the properties byte is below 225
    std::uint32_t dictionary_size = 0;
    std::uint64_t declared_size = 0;
    // How the decoding ended, when it succeeded.
    DecodeEnd end{};
    // Empty: the payload boots a kernel of declared_size bytes. Otherwise the
    // cause and what to do, as one sentence.
    std::string refusal;
};

// PAYLOAD at most KERNEL_REGION_LIMIT bytes: check-payload refuses a longer
// file, with its whole size, when it reads it.
PayloadCheck check_payload(std::span<const std::uint8_t> payload);

}  // namespace image
