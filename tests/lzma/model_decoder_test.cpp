// The model decoder against the stream writer, on its own: the oracle the
// fuzz target and the cut-stream test hold the loader to must itself follow
// the decoding rules. Runs on guarded memory: a read past the input faults,
// a write past the bytes produced shows.
#include "tests/lzma/guarded_memory.h"
#include "tests/lzma/model_decoder.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace lzmatest;

struct Decoding {
    ModelResult result;
    GuardedRegion region;
};

Decoding run_model(const Bytes& stream, std::size_t out_size, unsigned lc, unsigned lp, unsigned pb)
{
    GuardedInput input(stream);
    Decoding d{{}, GuardedRegion(out_size)};
    d.result = model_decode(d.region.data(), static_cast<std::uint32_t>(out_size), input.data(), input.size(), lc, lp, pb);
    EXPECT_TRUE(d.region.guards_intact());
    EXPECT_TRUE(d.region.untouched_from(d.result.produced)) << "a write past the bytes produced";
    return d;
}

// A crafted stream and what the rules make of it.
struct Expected {
    Bytes stream;
    std::size_t out_size;
    ModelStop stop;
    Bytes produced;
    std::size_t input_taken;
};

struct ModelCase {
    const char* name;
    std::function<Expected()> craft;
};

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr unsigned lc = 1, lp = 2, pb = 2;

// Every symbol kind, each length coder, distances of every slot class and
// one far beyond the SDK's smallest dictionary.
void every_kind(StreamWriter& w)
{
    w.literals(sample_bytes(40, 1));
    w.match(40, 10);
    w.rep_match(0, 2);
    w.literal('x');
    w.short_rep();
    w.rep_match(1, 9);
    w.rep_match(2, 17);
    w.rep_match(3, 273);
    w.literals(sample_bytes(6000, 2));
    for (std::uint32_t distance : {1u, 4u, 5u, 13u, 127u, 128u, 129u, 1025u, 6000u}) {
        w.match(distance, 2 + distance % 7);
        w.literal(static_cast<std::uint8_t>(distance));
    }
}

// Input a symbol's bits take, without the normalisation after its last bit:
// where a symbol that ends in a data error leaves the input.
std::size_t bits_end(const SymbolMark& m)
{
    return m.input - (m.last_bit_normalised ? 1 : 0);
}

Expected at_size(StreamWriter& w, std::uint32_t code_offset = 0)
{
    const Bytes stream = w.finish(code_offset);
    return {stream, w.output().size(), ModelStop::size_reached, w.output(), stream.size()};
}

// Literals, then an end marker if asked, with the range below 2^24 after the
// last bit: the final normalisation needs one more byte, which is cut off.
Expected final_byte_missing(bool with_marker)
{
    for (std::size_t count = 1;; ++count) {
        StreamWriter w(lc, lp, pb);
        w.literals(sample_bytes(count, 18));
        if (with_marker) {
            w.end_marker();
        }
        if (w.marks().back().last_bit_normalised) {
            const Bytes stream = w.finish();
            return {prefix(stream, stream.size() - 1), count + (with_marker ? 10 : 0), ModelStop::input_exhausted,
                    w.output(), stream.size() - 1};
        }
    }
}

const ModelCase cases[] = {
    {"every_kind",
     [] {
         StreamWriter w(lc, lp, pb);
         every_kind(w);
         return at_size(w);
     }},
    {"final_code_not_zero",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(100, 3));
         w.match(60, 50);
         return at_size(w, w.range() / 2);
     }},
    {"first_byte_not_zero",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(100, 4));
         Expected e = at_size(w);
         e.stream[0] = 0xA5;
         return e;
     }},
    {"leftover_input",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(100, 5));
         Expected e = at_size(w);
         e.stream.insert(e.stream.end(), 100, 0xFF);
         return e;
     }},
    {"size_inside_a_match",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(10, 6));
         w.match(3, 200);
         const SymbolMark match_end = w.marks().back();
         w.literals(sample_bytes(100, 7));
         const Bytes stream = w.finish();
         return Expected{stream, 60, ModelStop::size_reached, prefix(w.output(), 60), match_end.input};
     }},
    {"size_zero",
     [] { return Expected{sample_bytes(50, 8), 0, ModelStop::size_reached, {}, 5}; }},
    {"distance_equal_to_the_bytes_produced",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(7, 9));
         w.match(7, 20);
         return at_size(w);
     }},
    {"end_marker_first",
     [] {
         StreamWriter w(lc, lp, pb);
         w.end_marker(273);
         const std::size_t taken = w.input_needed();
         w.literals(sample_bytes(20, 10));
         return Expected{w.finish(), 100, ModelStop::end_marker, {}, taken};
     }},
    {"end_marker_early_final_code_not_zero",
     [] {
         StreamWriter w(lc, lp, pb);
         w.literals(sample_bytes(30, 11));
         w.match(30, 30);
         const Bytes produced = w.output();
         w.end_marker();
         const std::size_t taken = w.input_needed();
         w.literals(sample_bytes(20, 12));
         return Expected{w.finish(w.range() / 3), 1000, ModelStop::end_marker, produced, taken};
     }},
    {"distance_one_beyond_the_bytes_produced",
     [] {
         StreamWriter w(lc, lp, pb);
         const Bytes literals = sample_bytes(7, 13);
         w.literals(literals);
         w.match(8, 20);
         w.literals(sample_bytes(20, 14));
         return Expected{w.finish(), 100, ModelStop::distance_too_far, literals, bits_end(w.marks()[7])};
     }},
    {"rep_match_first",
     [] {
         StreamWriter w(lc, lp, pb);
         w.rep_match(2, 5);
         w.literals(sample_bytes(20, 15));
         return Expected{w.finish(), 100, ModelStop::distance_too_far, {}, bits_end(w.marks()[0])};
     }},
    {"short_rep_first",
     [] {
         StreamWriter w(lc, lp, pb);
         w.short_rep();
         w.literals(sample_bytes(20, 16));
         return Expected{w.finish(), 100, ModelStop::short_rep_at_start, {}, bits_end(w.marks()[0])};
     }},
    {"final_normalisation_byte_missing_at_the_size", [] { return final_byte_missing(false); }},
    {"final_normalisation_byte_missing_after_an_end_marker", [] { return final_byte_missing(true); }},
    {"fewer_than_five_bytes",
     [] { return Expected{Bytes(4, 0), 0, ModelStop::input_exhausted, {}, 4}; }},
};

class ModelDecoder : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelDecoder, FollowsTheDecodingRules)
{
    const Expected e = GetParam().craft();
    const Decoding d = run_model(e.stream, e.out_size, lc, lp, pb);
    EXPECT_EQ(d.result.stop, e.stop);
    const bool success = e.stop == ModelStop::size_reached || e.stop == ModelStop::end_marker;
    EXPECT_EQ(d.result.verdict, success ? ModelVerdict::success : ModelVerdict::data_error);
    EXPECT_EQ(d.result.produced, e.produced.size());
    EXPECT_TRUE(d.region.contents(e.produced.size()) == e.produced);
    EXPECT_EQ(d.result.input_taken, e.input_taken);
}

INSTANTIATE_TEST_SUITE_P(Streams, ModelDecoder, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelDecoder, DecodesEveryKindWithEveryParameterShape)
{
    const unsigned parameters[][3] = {{0, 0, 0}, {3, 0, 2}, {8, 4, 4}, {0, 4, 0}, {8, 0, 4}, {4, 3, 1}};
    for (const auto& p : parameters) {
        SCOPED_TRACE(testing::Message() << "lc " << p[0] << " lp " << p[1] << " pb " << p[2]);
        StreamWriter w(p[0], p[1], p[2]);
        every_kind(w);
        const Bytes stream = w.finish();
        const Decoding d = run_model(stream, w.output().size(), p[0], p[1], p[2]);
        EXPECT_EQ(d.result.stop, ModelStop::size_reached);
        EXPECT_TRUE(d.region.contents(w.output().size()) == w.output());
        EXPECT_EQ(d.result.symbols, w.marks().size());
    }
}

// At every cut, the symbols decoded are exactly those whose bits all lie
// before it, and the symbol accounting tells a cut at the normalisation right
// after a symbol's last bit from one inside a symbol.
TEST(ModelDecoder, CountsTheSymbolsDecodedBeforeACut)
{
    StreamWriter w(lc, lp, pb);
    w.literals(sample_bytes(20, 21));
    w.match(20, 40);
    w.rep_match(0, 3);
    w.short_rep();
    w.literals(sample_bytes(10, 22));
    w.match(70, 100);
    w.literal('q');
    const Bytes stream = w.finish();
    const std::vector<SymbolMark>& marks = w.marks();

    std::size_t at_boundary = 0;
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Symbol k is complete once its bits are in, its trailing
        // normalisation's byte not needed.
        std::size_t complete = 0;
        while (complete < marks.size() &&
               bits_end(marks[complete]) <= cut) {
            ++complete;
        }
        const Decoding d = run_model(prefix(stream, cut), w.output().size(), lc, lp, pb);
        EXPECT_EQ(d.result.stop, ModelStop::input_exhausted);
        EXPECT_EQ(d.result.input_taken, cut);
        ASSERT_EQ(d.result.symbols, complete);
        const std::size_t produced = complete == 0 ? 0 : marks[complete - 1].output;
        EXPECT_EQ(d.result.produced, produced);
        EXPECT_TRUE(d.region.contents(produced) == prefix(w.output(), produced));
        const bool boundary = complete > 0 && cut < marks[complete - 1].input;
        EXPECT_EQ(d.result.exhausted_after_symbol, boundary);
        if (complete > 0) {
            EXPECT_EQ(d.result.before_last_symbol, complete == 1 ? 0 : marks[complete - 2].output);
        }
        at_boundary += boundary ? 1 : 0;
    }
    EXPECT_GT(at_boundary, 0u) << "no cut fell on a symbol's trailing normalisation";
}

}  // namespace
