// pack-kernel KERNEL PAYLOAD: compresses a raw kernel image into the payload
// that the link step places in the loader's image.
#include "image/kernel_packer.h"
#include "image/tool_files.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "pack-kernel: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack-kernel KERNEL PAYLOAD\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    std::vector<std::uint8_t> kernel;
    if (std::string reason = image::read_whole_file(input, kernel); !reason.empty()) {
        return fail("cannot read '" + input + "': " + reason);
    }
    if (std::string refusal = image::kernel_refusal(kernel); !refusal.empty()) {
        return fail("'" + input + "' " + refusal);
    }
    const auto packed = image::pack_kernel(kernel);
    if (!packed.error.empty()) {
        return fail("cannot compress '" + input + "': " + packed.error);
    }
    if (std::string reason = image::write_file_atomically(output, packed.payload); !reason.empty()) {
        return fail("cannot write '" + output + "': " + reason);
    }
    return 0;
}
