// Writes the fuzz target's seed corpus: payloads (header and stream) of every
// kind the decoder meets: streams of each symbol kind from the stream writer,
// end markers, cut streams, a final code other than zero, a first byte other
// than zero, copies before the region, bad properties bytes, huge and zero
// sizes, and real streams from the SDK's encoder.
#include "tests/lzma/sdk_encoder.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace lzmatest;

int written = 0;

void seed(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

void mixed(StreamWriter& w, std::uint32_t salt)
{
    w.literals(sample_bytes(60, salt));
    w.match(60, 20);
    w.match(1, 40);
    w.literal('m');
    w.rep_match(1, 5);
    w.rep_match(2, 9);
    w.rep_match(3, 18);
    w.short_rep();
    w.rep_match(0, 273);
    w.literals(sample_bytes(300, salt + 1));
    w.match(350, 100);
    w.match(800, 3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    const unsigned parameters[][3] = {{1, 2, 2}, {3, 0, 2}, {0, 0, 0}, {8, 4, 4}, {0, 4, 0}};
    for (const auto& p : parameters) {
        const std::uint8_t props = properties_byte(p[0], p[1], p[2]);
        const std::string tag = std::to_string(props);

        StreamWriter w(p[0], p[1], p[2]);
        mixed(w, props);
        StreamWriter marked = w;
        const Bytes stream = w.finish();
        const std::uint64_t size = w.output().size();
        seed(dir, "mixed_" + tag, payload(props, 0x00200000, size, stream));
        seed(dir, "mixed_leftover_" + tag, payload(props, 4096, size / 2, stream));
        seed(dir, "mixed_cut_" + tag, payload(props, 0, size, Bytes(stream.begin(), stream.begin() + stream.size() / 2)));
        Bytes first = stream;
        first[0] = 0xA5;
        seed(dir, "mixed_first_byte_" + tag, payload(props, 0x00200000, size, first));

        marked.end_marker();
        seed(dir, "marked_" + tag, payload(props, 0x00200000, ~std::uint64_t{0}, marked.finish(marked.range() / 3)));

        StreamWriter early(p[0], p[1], p[2]);
        early.end_marker(273);
        seed(dir, "marker_first_" + tag, payload(props, 0x00200000, 100, early.finish()));

        StreamWriter far(p[0], p[1], p[2]);
        far.literals(sample_bytes(10, props));
        far.match(11, 4);
        seed(dir, "too_far_" + tag, payload(props, 0x00200000, 100, far.finish()));

        StreamWriter rep(p[0], p[1], p[2]);
        rep.short_rep();
        seed(dir, "short_rep_first_" + tag, payload(props, 0x00200000, 100, rep.finish()));

        const Bytes data = kernel_like(6000);
        const Encoded e = encode(data, p[0], p[1], p[2], props % 2 == 0);
        seed(dir, "encoded_" + tag, payload(e.properties[0], 1u << 20, data.size(), e.stream));
    }

    seed(dir, "header_only", payload(0x6D, 0x00200000, 9067987, {}));
    seed(dir, "four_stream_bytes", payload(0x6D, 0x00200000, 16, {0, 0, 0, 0}));
    seed(dir, "size_zero", payload(0x6D, 0x00200000, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    seed(dir, "properties_225", payload(225, 0x00200000, 100, Bytes(20, 0)));
    seed(dir, "properties_255", payload(255, 0x00200000, 100, Bytes(20, 0)));
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
