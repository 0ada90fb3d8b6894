// Links target objects around a payload with the project's link step
// (image/link-image), as `make image` does.
#pragma once

#include "tests/support/files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct LinkedImage {
    std::filesystem::path bin;      // raw image
    std::filesystem::path elf;      // image file for the boot firmware
    std::filesystem::path sym_elf;  // every symbol, link addresses
    std::filesystem::path map;
};

// Path of a relocatable object produced by the target build (build/target/NAME.o).
std::filesystem::path target_object(const std::string& name);

// Links OBJECTS around PAYLOAD into DIR; on failure the result's status is
// non-zero and output holds the link step's messages.
CommandResult try_link_image(const std::filesystem::path& dir, const Bytes& payload,
                             const std::vector<std::filesystem::path>& objects);

// As above, but a failed link throws with the link step's messages.
LinkedImage link_image(const std::filesystem::path& dir, const Bytes& payload,
                       const std::vector<std::filesystem::path>& objects);

// Value of a symbol in the symbolled ELF (via the cross nm).
std::uint32_t symbol_value(const std::filesystem::path& sym_elf, const std::string& name);

}  // namespace testsupport
