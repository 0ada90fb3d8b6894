// pack-kernel KERNEL PAYLOAD: compresses a raw kernel image into the payload
// that the link step places in the loader's image.
#include "image/kernel_packer.h"
#include "image/memory_map.h"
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

    const image::InputFile kernel = image::read_input_file(input, KERNEL_REGION_LIMIT);
    if (!kernel.error.empty()) {
        return fail(kernel.error);
    }
    if (std::string refusal = image::kernel_refusal(kernel.bytes, kernel.size); !refusal.empty()) {
        return fail("'" + input + "' " + refusal);
    }
    // Refuse a bad output before the compression, which takes a while.
    const image::FileIdentity inputs[] = {kernel.identity};
    if (std::string refusal = image::output_refusal(output, inputs); !refusal.empty()) {
        return fail(refusal);
    }
    const auto packed = image::pack_kernel(kernel.bytes);
    if (!packed.error.empty()) {
        return fail("cannot compress '" + input + "': " + packed.error);
    }
    if (std::string reason = image::write_output_file(output, inputs, packed.payload); !reason.empty()) {
        return fail(reason);
    }
    return 0;
}
