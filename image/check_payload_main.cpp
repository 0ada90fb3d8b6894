// check-payload PAYLOAD: tells whether a payload boots a kernel, by decoding
// it as the boot does. `make image` runs it before anything is linked.
#include "image/memory_map.h"
#include "image/payload_check.h"
#include "image/tool_files.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "check-payload: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: check-payload PAYLOAD\n");
        return 2;
    }
    const std::string input = argv[1];
    // No image holding a longer payload fits below the link base.
    const image::InputFile file = image::read_input_file(input, KERNEL_REGION_LIMIT);
    if (!file.error.empty()) {
        return fail(file.error);
    }
    if (file.size > KERNEL_REGION_LIMIT) {
        return fail("'" + input + "' is " + std::to_string(file.size) + " bytes; no image holding it fits in the " +
                    std::to_string(KERNEL_REGION_LIMIT) + " bytes below the link base");
    }
    const std::vector<std::uint8_t>& payload = file.bytes;
    const image::PayloadCheck c = image::check_payload(payload);
    if (!c.refusal.empty()) {
        return fail("'" + input + "' " + c.refusal);
    }
    std::printf("payload:         %s, %zu bytes\n", input.c_str(), payload.size());
    std::printf("properties:      0x%02x (lc %u, lp %u, pb %u)\n", c.properties, c.parameters.lc, c.parameters.lp,
                c.parameters.pb);
    std::printf("dictionary size: %u bytes (not used by the boot)\n", c.dictionary_size);
    std::printf("declared size:   %llu bytes\n", static_cast<unsigned long long>(c.declared_size));
    std::printf("decoded size:    %u bytes, %s, final code 0\n", c.end.produced,
                c.end.end_marker ? "ended by an end marker" : "ended at the declared size");
    std::printf("verdict:         boots a kernel of %u bytes\n", c.end.produced);
    return 0;
}
