// The image file as the layout tables describe it, assembled field by field
// at absolute offsets, to compare the wrapper's output against.
#pragma once

#include <cstdint>
#include <vector>

namespace imagetest {

struct ImageFileFigures {
    std::uint32_t size;             // S
    std::uint32_t symtab_offset;    // A
};

std::vector<std::uint8_t> expected_image_file(const std::vector<std::uint8_t>& raw, const ImageFileFigures& f);

}  // namespace imagetest
