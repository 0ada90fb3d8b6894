// Writes the fuzz target's seed corpus: payloads (header and stream) of every
// kind the decoder meets: streams of each symbol kind from the stream writer,
// end markers, cut streams (inside a symbol, and at the normalisation after
// one, where the loader keeps one symbol fewer than the model), a final code
// other than zero, a first byte other than zero, start bytes above the range,
// distances equal to the bytes produced and one beyond, distances past the
// header's dictionary size, copies before the region, sizes inside a match,
// leftover input, bad properties bytes, huge and zero sizes, and real streams
// from the SDK's encoder.
#include "tests/lzma/sdk_encoder.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <algorithm>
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

// The stream cut right before the byte of the normalisation after a symbol's
// last bit, at the first such symbol from FROM on.
Bytes cut_after_a_symbol(const StreamWriter& w, const Bytes& stream, std::size_t from)
{
    const auto& marks = w.marks();
    const auto m = std::find_if(marks.begin() + static_cast<std::ptrdiff_t>(from), marks.end(),
                                [](const SymbolMark& mark) { return mark.last_bit_normalised; });
    return prefix(stream, m == marks.end() ? stream.size() - 1 : m->input - 1);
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
        seed(dir, "mixed_cut_after_a_symbol_" + tag,
             payload(props, 0, size, cut_after_a_symbol(w, stream, w.marks().size() / 2)));
        seed(dir, "mixed_cut_final_" + tag, payload(props, 0, size, prefix(stream, stream.size() - 1)));
        Bytes leftover = stream;
        leftover.insert(leftover.end(), 200, 0x5A);
        seed(dir, "mixed_leftover_input_" + tag, payload(props, 0x00200000, size, leftover));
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

        StreamWriter equal(p[0], p[1], p[2]);
        equal.literals(sample_bytes(10, props));
        equal.match(10, 4);
        equal.literals(sample_bytes(10, props + 1));
        seed(dir, "distance_equal_" + tag, payload(props, 0x00200000, equal.output().size(), equal.finish()));

        StreamWriter rep(p[0], p[1], p[2]);
        rep.short_rep();
        seed(dir, "short_rep_first_" + tag, payload(props, 0x00200000, 100, rep.finish()));

        StreamWriter rep_first(p[0], p[1], p[2]);
        rep_first.rep_match(1, 5);
        seed(dir, "rep_first_" + tag, payload(props, 0x00200000, 100, rep_first.finish()));

        StreamWriter straddle(p[0], p[1], p[2]);
        straddle.literals(sample_bytes(6, props));
        straddle.match(3, 273);
        straddle.literals(sample_bytes(30, props + 2));
        seed(dir, "size_inside_a_match_" + tag, payload(props, 0x00200000, 100, straddle.finish()));

        StreamWriter code(p[0], p[1], p[2]);
        code.literals(sample_bytes(50, props));
        code.match(20, 30);
        seed(dir, "final_code_at_size_" + tag,
             payload(props, 0x00200000, code.output().size(), code.finish(code.range() / 2)));

        // Distances past the header's dictionary size and the SDK's smallest.
        StreamWriter far_back(p[0], p[1], p[2]);
        far_back.literals(sample_bytes(5000, props));
        far_back.match(5000, 200);
        far_back.match(4097, 20);
        far_back.literal('f');
        seed(dir, "beyond_dictionary_" + tag, payload(props, 4096, far_back.output().size(), far_back.finish()));

        const Bytes data = kernel_like(6000);
        const Encoded e = encode(data, p[0], p[1], p[2], props % 2 == 0);
        seed(dir, "encoded_" + tag, payload(e.properties[0], 1u << 20, data.size(), e.stream));
    }

    seed(dir, "header_only", payload(0x6D, 0x00200000, 9067987, {}));
    seed(dir, "four_stream_bytes", payload(0x6D, 0x00200000, 16, {0, 0, 0, 0}));
    seed(dir, "size_zero", payload(0x6D, 0x00200000, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A code at or above the range from the start.
    Bytes above = sample_bytes(200, 3);
    std::fill(above.begin(), above.begin() + 5, 0xFF);
    seed(dir, "start_above_range", payload(0x6D, 0x00200000, 300, above));
    seed(dir, "properties_225", payload(225, 0x00200000, 100, Bytes(20, 0)));
    seed(dir, "properties_255", payload(255, 0x00200000, 100, Bytes(20, 0)));
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
