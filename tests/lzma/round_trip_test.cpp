// Real data encoded by the SDK's encoder and decoded by the loader's steps
// and by the adapter, with exactly sized input and output.
#include "boot/host_loader_variables.h"
#include "boot/kernel_decompress.h"
#include "boot/loader_variables.h"
#include "boot/payload_header.h"
#include "tests/lzma/decode_helpers.h"
#include "tests/lzma/host_console.h"
#include "tests/lzma/sdk_encoder.h"
#include "tests/lzma/test_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lzmatest;

// One parameter set for the encoder; end_mark asks it to close the stream with an end marker
// although the header also gives the exact size.
struct RoundTripCase {
    unsigned lc, lp, pb;
    bool end_mark;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << "lc " << c.lc << " lp " << c.lp << " pb " << c.pb << (c.end_mark ? " with end marker" : "");
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, TheLoaderStepsDecodeWhatTheEncoderWrote)
{
    const RoundTripCase c = GetParam();
    const Bytes data = kernel_like(300000);
    const Encoded e = encode(data, c.lc, c.lp, c.pb, c.end_mark);
    // The encoder reports the properties it really used, so this catches a parameter it changed
    // before the loader is blamed for a mismatch.
    ASSERT_EQ(e.properties[0], properties_byte(c.lc, c.lp, c.pb));

    Bytes bytes(e.properties, e.properties + 5);
    // Lowest byte first: 300000 is 0x493E0 and becomes E0 93 04 and five zeros. The 64-bit type
    // keeps shifts of up to 56 bits defined where size_t has 32 bits.
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(std::uint64_t{data.size()} >> (8 * i)));
    }
    bytes.insert(bytes.end(), e.stream.begin(), e.stream.end());
    GuardedInput input(bytes);
    GuardedRegion region(data.size());
    // The region is exactly as long as the data and must be in place before decompress_kernel
    // runs, since that is where the output is looked for below.
    host_kernel_region = region.data();
    printed().clear();

    std::uint8_t property_bytes[5];
    // The steps hand data on through globals, so their order is fixed: the header read sets
    // kernel_size, the cursor and the count, and the properties step sets lc, lp and pb. Only then
    // can the size be checked and the stream decoded.
    read_payload_header(input.data(), input.data() + input.size(), property_bytes);
    lzma_properties_step(property_bytes);
    kernel_size_step();
    decompress_kernel();

    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(region.contents(data.size()) == data);
    EXPECT_TRUE(region.guards_intact());
}

// With an end marker the size in the header may be larger than the data.
TEST(RoundTripMarked, TheAdapterStopsAtTheEndMarker)
{
    const Bytes data = kernel_like(100000);
    for (const Parameters p : {Parameters{3, 0, 2}, Parameters{0, 4, 4}, Parameters{8, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << "lc " << p.lc << " lp " << p.lp << " pb " << p.pb);
        const Encoded e = encode(data, p.lc, p.lp, p.pb, true);
        // The output limit is 5000 bytes too large, so reaching the size cannot end the decoding;
        // the spare bytes must stay untouched.
        const Decoded d = decode(e.stream, data.size() + 5000, p);
        EXPECT_EQ(d.result, DecodeResult::ok);
        EXPECT_TRUE(d.region.contents(data.size()) == data);
        EXPECT_TRUE(d.region.untouched_from(data.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, RoundTrip,
                         testing::Values(RoundTripCase{3, 0, 2, false}, RoundTripCase{1, 2, 2, false},
                                         RoundTripCase{1, 2, 2, true}, RoundTripCase{0, 4, 4, true},
                                         RoundTripCase{8, 0, 0, false}, RoundTripCase{4, 4, 1, true}),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores; the suffix keeps the two lc 1, lp 2, pb 2 cases apart.
                             return "lc" + std::to_string(info.param.lc) + "_lp" + std::to_string(info.param.lp) +
                                    "_pb" + std::to_string(info.param.pb) + (info.param.end_mark ? "_marked" : "");
                         });

}  // namespace
