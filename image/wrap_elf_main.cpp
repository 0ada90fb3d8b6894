// wrap-elf LOADER_BIN LOADER_ELF: wraps the raw loader image into the image
// file that the boot firmware loads.
#include "image/elf_wrapper.h"
#include "image/memory_map.h"
#include "image/tool_files.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Its result, 1, is the exit status for a failed run; wrong usage exits with 2.
int fail(const std::string& message)
{
    std::fprintf(stderr, "wrap-elf: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wrap-elf LOADER_BIN LOADER_ELF\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    // A longer file is no read error: it comes back cut to one byte past the limit, with its whole
    // length in size.
    const image::InputFile in = image::read_input_file(input, KERNEL_REGION_LIMIT);
    if (!in.error.empty()) {
        return fail(in.error);
    }
    const std::vector<std::uint8_t>& raw = in.bytes;
    if (in.size == 0) {
        return fail("'" + input + "' is empty; the raw loader image starts with its start-up code");
    }
    // Tested before the size, so that an ELF file over the limit is named for what it is. The
    // first four bytes are there even when the rest was cut.
    if (image::looks_like_elf(raw)) {
        return fail("'" + input + "' is an ELF file; give the raw image (loader.bin) that the link step writes");
    }
    // Uses the recorded size, since raw stops at 33,550,337 bytes for a file that is too long and
    // the message should give the real length.
    if (!image::raw_image_fits(in.size)) {
        return fail("'" + input + "' is " + std::to_string(in.size) +
                    " bytes; placed at the kernel load address it must end at the link base, so at most " +
                    std::to_string(KERNEL_REGION_LIMIT) + " bytes");
    }
    const auto file = image::wrap_raw_image(raw);
    // Lets write_output_file refuse an output that is the input under the same or another name.
    const image::FileIdentity inputs[] = {in.identity};
    if (std::string reason = image::write_output_file(output, inputs, file); !reason.empty()) {
        return fail(reason);
    }
    return 0;
}
