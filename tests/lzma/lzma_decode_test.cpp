// The adapter's decoding rules and its three data errors, on streams written
// symbol by symbol. Every decode runs on guarded memory (decode_helpers.h):
// a read past the input faults, a write past the region or the table shows.
#include "tests/lzma/decode_helpers.h"
#include "tests/lzma/model_decoder.h"
#include "tests/lzma/stock_decoder.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace lzmatest;

// The lc, lp and pb of every test below except EveryKind. The stock_decode calls spell the same
// values out as 1, 2, 2, so a change here has to be made there too, or the two decoders would read
// one stream differently.
constexpr Parameters image_parameters{1, 2, 2};

// Every kind of symbol, every length coder, distances from each slot class
// (short, reverse-coded, direct bits), and a distance spanning all output.
void write_every_kind(StreamWriter& w)
{
    // Forty literals make 40 the farthest distance the next match may use. After both matches the
    // latest distances are 1, 40, 1, 1, so rep_match(1, 5) copies from 40 back and moves 40 to the
    // front of the list.
    w.literals(sample_bytes(40, 1));
    w.match(40, 10);
    w.match(1, 30);
    w.literal('x');
    w.rep_match(1, 5);
    w.rep_match(2, 7);
    w.rep_match(3, 3);
    w.rep_match(0, 2);
    w.short_rep();
    w.literal('y');
    w.short_rep();
    // The lowest and highest length of each of the three length trees: 2 and 9 (low), 10 and 17
    // (mid), 18 and 273 (high).
    for (std::uint32_t length : {2u, 9u, 10u, 17u, 18u, 273u}) {
        w.match(7, length);
    }
    w.literals(sample_bytes(2500, 2));
    // A distance is coded as its value less one, so 1 to 4 are bare slots, 5 to 128 have
    // reverse-coded low bits, and 129 (value 128, slot 14) is the first with direct bits. The 2500
    // literals before keep all of them within the output.
    for (std::uint32_t distance : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 12u, 13u, 16u, 24u, 33u, 64u, 127u, 128u, 129u,
                                   255u, 256u, 1000u, 1023u, 1024u, 1025u, 2047u}) {
        // Lengths run from 2 to 6, which reaches all four slot tables: 2, 3 and 4 have one each, 5
        // and longer share the last.
        w.match(distance, 2 + distance % 5);
    }
    std::uint32_t seed = 3;
    // Each pass adds 973 bytes. The output has to grow past 65537 bytes for the last match below
    // to be valid.
    while (w.output().size() < 70000) {
        w.literals(sample_bytes(700, seed++));
        w.match(300, 273);
    }
    // The farthest distance allowed at this point, so the copy starts at the very first output
    // byte.
    w.match(static_cast<std::uint32_t>(w.output().size()), 20);
    // Value 65536 is the first one of slot 32, whose 15 extra bits are 11 direct bits and 4 align
    // bits, all zero here.
    w.match(65537, 5);
    w.literal('z');
}

class EveryKind : public testing::TestWithParam<Parameters> {};

// The region is exactly as large as the written output and the stream has no end marker, so
// decoding has to end by reaching the size.
TEST_P(EveryKind, DecodesToTheWrittenOutput)
{
    const Parameters p = GetParam();
    StreamWriter w(p.lc, p.lp, p.pb);
    write_every_kind(w);
    const Bytes stream = w.finish();
    ASSERT_TRUE(w.output_valid());

    const Decoded d = decode(stream, w.output().size(), p);
    EXPECT_EQ(d.result, DecodeResult::ok);
    EXPECT_TRUE(d.region.contents(w.output().size()) == w.output());
}

// Covers both ends of each parameter's range. With lc 0 the previous byte has no part in the
// literal context, with lc 8 all of it has; 8, 4, 4 needs the largest literal table, 0x300 << 12 =
// 3,145,728 probabilities.
INSTANTIATE_TEST_SUITE_P(Parameters, EveryKind,
                         testing::Values(Parameters{0, 0, 0}, Parameters{3, 0, 2}, Parameters{1, 2, 2},
                                         Parameters{8, 4, 4}, Parameters{0, 4, 0}, Parameters{8, 0, 4},
                                         Parameters{4, 3, 1}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, and each name must be unique: 1, 2, 2 becomes
                             // lc1_lp2_pb2.
                             return "lc" + std::to_string(info.param.lc) + "_lp" + std::to_string(info.param.lp) +
                                    "_pb" + std::to_string(info.param.pb);
                         });

// --- end marker -----------------------------------------------------------

struct EndMarkerCase {
    // Becomes part of the test's name, so it is held to GoogleTest's rules for names.
    const char* name;
    std::size_t literals_before;
    // The length coded along with the marker's distance, 2 to 273; it must make no difference to
    // the result.
    std::uint32_t marker_length;
    // Has to be larger than the bytes produced before the marker; otherwise decoding stops at the
    // size and the marker is never read.
    std::size_t out_size;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const EndMarkerCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndMarker : public testing::TestWithParam<EndMarkerCase> {};

TEST_P(EndMarker, EndsAsSuccessAndLeavesTheRestOfTheRegion)
{
    const EndMarkerCase& c = GetParam();
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(c.literals_before, 11));
    // A match needs its distance already produced. The cases with 40 literals take this branch and
    // come to 70 bytes before the marker.
    if (c.literals_before > 8) {
        w.match(8, 30);
    }
    // Copied before the marker, so that the literals written after it cannot get into the expected
    // bytes.
    const Bytes produced = w.output();
    w.end_marker(c.marker_length);
    w.literals(sample_bytes(50, 12));  // never reached
    const Bytes stream = w.finish();

    const Decoded d = decode(stream, c.out_size, image_parameters);
    EXPECT_EQ(d.result, DecodeResult::ok);
    EXPECT_EQ(d.region.contents(produced.size()), produced);
    EXPECT_TRUE(d.region.untouched_from(produced.size()));
}

INSTANTIATE_TEST_SUITE_P(Streams, EndMarker,
                         testing::Values(EndMarkerCase{"first_symbol", 0, 2, 100},
                                         EndMarkerCase{"first_symbol_longest_length", 0, 273, 100},
                                         EndMarkerCase{"after_one_literal", 1, 2, 2},
                                         EndMarkerCase{"early", 40, 2, 4096},
                                         EndMarkerCase{"early_with_a_length", 40, 130, 4096},
                                         EndMarkerCase{"first_symbol_one_byte_region", 0, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream's final code other than zero: the SDK's own decoder calls an end
// marker then a data error; the adapter does not test the code.
TEST(FinalCode, IsNotTestedAfterAnEndMarkerOrAtTheSize)
{
    for (bool with_marker : {true, false}) {
        SCOPED_TRACE(with_marker ? "end marker" : "size reached");
        StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
        w.literals(sample_bytes(100, 21));
        w.match(50, 60);
        if (with_marker) {
            w.end_marker();
        }
        // A code below the range decodes to the same symbols, so half the range changes the final
        // code and nothing else. Zero would give the ordinary stream, hence the assertion.
        const std::uint32_t offset = w.range() / 2;
        ASSERT_NE(offset, 0u);
        const Bytes stream = w.finish(offset);

        if (with_marker) {
            EXPECT_EQ(stock_decode(stream, 1000, 1, 2, 2).result, SZ_ERROR_DATA);
        }
        // With the marker, 160 of 1000 bytes are produced and the other 840 must stay untouched.
        // Without it the region is full at 160, and the size ends the decoding.
        const Decoded d = decode(stream, with_marker ? 1000 : w.output().size(), image_parameters);
        EXPECT_EQ(d.result, DecodeResult::ok);
        EXPECT_EQ(d.region.contents(w.output().size()), w.output());
        EXPECT_TRUE(d.region.untouched_from(w.output().size()));
    }
}

// --- distances ------------------------------------------------------------

TEST(Distance, EqualToTheBytesProducedCopiesFromTheRegionStart)
{
    // One distance for each way of coding it: 1 is a bare slot, 5 has one reverse-coded bit, 5000
    // (value 4999, slot 24) has direct bits.
    for (std::size_t produced : {std::size_t{1}, std::size_t{5}, std::size_t{5000}}) {
        SCOPED_TRACE(produced);
        StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
        w.literals(sample_bytes(produced, 31));
        w.match(static_cast<std::uint32_t>(produced), 4);
        const Bytes stream = w.finish();

        const Decoded d = decode(stream, w.output().size(), image_parameters);
        EXPECT_EQ(d.result, DecodeResult::ok);
        const Bytes region = d.region.contents(w.output().size());
        // The four copied bytes against the region's first four. With one byte produced the two
        // ranges overlap, and the check says that this byte is repeated.
        EXPECT_TRUE(std::equal(region.begin() + static_cast<std::ptrdiff_t>(produced), region.end(), region.begin()));
        EXPECT_TRUE(region == w.output());
    }
}

TEST(Distance, OneBeyondTheBytesProducedIsADataErrorThatKeepsTheBytes)
{
    for (std::size_t produced : {std::size_t{1}, std::size_t{5}, std::size_t{5000}}) {
        SCOPED_TRACE(produced);
        StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
        const Bytes literals = sample_bytes(produced, 32);
        w.literals(literals);
        w.match(static_cast<std::uint32_t>(produced + 1), 4);
        // Running out of input is a data error as well. These literals keep input available after
        // the bad match, so that the distance alone can be the cause.
        w.literals(sample_bytes(30, 33));
        const Bytes stream = w.finish();

        // The spare 100 bytes keep the size from ending the decoding before the bad match, and
        // would show whatever a decoder wrote for it.
        const Decoded d = decode(stream, produced + 100, image_parameters);
        EXPECT_EQ(d.result, DecodeResult::data_error);
        EXPECT_EQ(d.region.contents(produced), literals);
        EXPECT_TRUE(d.region.untouched_from(produced));
    }
}

// Any copy as the first symbol reaches before the region; only the end
// marker may come first.
TEST(FirstSymbol, EveryCopyIsADataError)
{
    // The repeated ones carry no distance of their own. The latest distances start out as 1, which
    // is already too far with nothing produced.
    const std::pair<const char*, std::function<void(StreamWriter&)>> copies[] = {
        {"match", [](StreamWriter& w) { w.match(1, 2); }},
        {"long match", [](StreamWriter& w) { w.match(100000, 273); }},
        {"rep0", [](StreamWriter& w) { w.rep_match(0, 2); }},
        {"rep1", [](StreamWriter& w) { w.rep_match(1, 5); }},
        {"rep2", [](StreamWriter& w) { w.rep_match(2, 20); }},
        {"rep3", [](StreamWriter& w) { w.rep_match(3, 273); }},
        {"short rep", [](StreamWriter& w) { w.short_rep(); }},
    };
    for (const auto& [name, write] : copies) {
        SCOPED_TRACE(name);
        StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
        write(w);
        w.literals(sample_bytes(30, 41));
        const Bytes stream = w.finish();

        const Decoded d = decode(stream, 64, image_parameters);
        EXPECT_EQ(d.result, DecodeResult::data_error);
        EXPECT_TRUE(d.region.untouched_from(0));
    }
}

// Distances are bounded by the bytes produced, not by any dictionary: the
// SDK's smallest dictionary is 4 KiB, these reach back 100,000 bytes.
TEST(Distance, FarBeyondAnyDictionaryDecodes)
{
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(100000, 51));
    w.match(100000, 273);
    // One more than 4 KiB. It also moves 100000 to second place among the latest distances, so the
    // rep_match(1, 30) after it reaches that far back again.
    w.match(4097, 10);
    w.rep_match(1, 30);
    const Bytes stream = w.finish();

    const Decoded d = decode(stream, w.output().size(), image_parameters);
    EXPECT_EQ(d.result, DecodeResult::ok);
    EXPECT_TRUE(d.region.contents(w.output().size()) == w.output());
}

// --- start bytes ----------------------------------------------------------

TEST(StartBytes, TheFirstIsNotTested)
{
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(200, 61));
    w.match(100, 50);
    const Bytes standard = w.finish();
    for (std::uint8_t first : {0x01, 0x80, 0xFF}) {
        // Cast because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(first));
        Bytes stream = standard;
        // The five start bytes are shifted into a 32-bit code, so the first one drops out again
        // and cannot influence any symbol.
        stream[0] = first;
        EXPECT_EQ(stock_decode(stream, w.output().size(), 1, 2, 2).result, SZ_ERROR_DATA);

        const Decoded d = decode(stream, w.output().size(), image_parameters);
        EXPECT_EQ(d.result, DecodeResult::ok);
        EXPECT_TRUE(d.region.contents(w.output().size()) == w.output());
    }
}

TEST(StartBytes, FewerThanFiveAreADataErrorWhateverTheSize)
{
    for (std::size_t out_size : {std::size_t{0}, std::size_t{16}}) {
        for (std::size_t in_size = 0; in_size < 5; ++in_size) {
            SCOPED_TRACE(testing::Message() << "size " << out_size << ", input " << in_size);
            // Parentheses give in_size zero bytes; braces would make a list of two elements.
            const Decoded d = decode(Bytes(in_size, 0), out_size, image_parameters);
            EXPECT_EQ(d.result, DecodeResult::data_error);
            EXPECT_TRUE(d.region.untouched_from(0));
            // One decoded bit would move its probability from 1024 to 1056 for a 0 or to 992 for a
            // 1, so 1024 throughout means that none was decoded. The last entry is left out of the
            // check.
            EXPECT_TRUE(std::all_of(d.probabilities.begin(), d.probabilities.end() - 1,
                                    [](std::uint32_t p) { return p == 1024; }));
        }
    }
}

TEST(StartBytes, SizeZeroTakesThemAndDecodesNothing)
{
    // Five 0xFF bytes give a code equal to the initial range, which no valid stream has; it does
    // no harm as long as no bit is decoded. The 300-byte input leaves 295 bytes over.
    for (const Bytes& input : {Bytes{0, 0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, sample_bytes(300, 71)}) {
        const Decoded d = decode(input, 0, image_parameters);
        EXPECT_EQ(d.result, DecodeResult::ok);
        EXPECT_TRUE(std::all_of(d.probabilities.begin(), d.probabilities.end() - 1,
                                [](std::uint32_t p) { return p == 1024; }));
    }
}

// --- the end of the output and of the input -------------------------------

TEST(OutputSize, StopsInsideAMatchAndNeedsNoInputBeyondIt)
{
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(6, 81));
    w.match(3, 50);
    // Taken by value before more literals are written, so it stays the mark of the match.
    const SymbolMark match_end = w.marks().back();
    w.literals(sample_bytes(500, 82));
    const Bytes stream = w.finish();

    // The match fills bytes 6 to 55 of the output, so these sizes end after 1, 14 and 49 of its 50
    // bytes.
    for (std::size_t out_size : {std::size_t{7}, std::size_t{20}, std::size_t{55}}) {
        SCOPED_TRACE(out_size);
        // The second input ends where the match does, so a decoder that went on to the next symbol
        // would run out and report an error.
        for (std::size_t in_size : {stream.size(), match_end.input}) {
            const Decoded d = decode(prefix(stream, in_size), out_size, image_parameters);
            EXPECT_EQ(d.result, DecodeResult::ok);
            EXPECT_EQ(d.region.contents(out_size), prefix(w.output(), out_size));
        }
    }
}

TEST(Input, LeftoverBytesAreIgnored)
{
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(300, 91));
    w.match(299, 100);
    Bytes stream = w.finish();
    stream.insert(stream.end(), 1000, 0xFF);

    const Decoded d = decode(stream, w.output().size(), image_parameters);
    EXPECT_EQ(d.result, DecodeResult::ok);
    EXPECT_TRUE(d.region.contents(w.output().size()) == w.output());
}

// A stream cut at every length: always a data error, no read past the cut
// (the input ends at an inaccessible page), and the region holds the bytes
// the model decoder produced up to the error. One deviation is allowed and
// counted: when the cut falls on the byte of the normalisation right after a
// symbol's last bit, the SDK, which takes that byte before it writes the
// symbol, keeps that symbol out of the region; the verdict is the same.
TEST(Input, CutAnywhereIsADataErrorThatKeepsTheBytesProduced)
{
    StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
    w.literals(sample_bytes(30, 101));
    w.match(20, 40);
    w.rep_match(0, 3);
    w.short_rep();
    w.literals(sample_bytes(10, 102));
    w.match(70, 100);
    w.literal('q');
    const Bytes stream = w.finish();

    std::size_t as_the_model = 0, one_symbol_fewer = 0;
    // The full length is left out, since it decodes. The assertion on the model below also shows
    // that finish adds no spare byte: even the longest cut runs out of input.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes input = prefix(stream, cut);
        Bytes model_out(w.output().size());
        const ModelResult model = model_decode(model_out.data(), static_cast<std::uint32_t>(model_out.size()),
                                               input.data(), input.size(), image_parameters.lc,
                                               image_parameters.lp, image_parameters.pb);
        ASSERT_EQ(model.stop, ModelStop::input_exhausted);
        // Checks the model against the writer first, so that a fault in the oracle is not put down
        // to the adapter.
        ASSERT_EQ(prefix(model_out, model.produced), prefix(w.output(), model.produced));

        const Decoded d = decode(input, w.output().size(), image_parameters);
        EXPECT_EQ(d.result, DecodeResult::data_error);
        // No byte of the output is `untouched`, so an unwritten last symbol shows.
        const bool fewer = model.exhausted_after_symbol && model.before_last_symbol < model.produced &&
                           d.region.untouched_from(model.before_last_symbol);
        // For a cut right after the 40-byte match, this is 70 bytes as the model has it, or 30 if
        // the region is untouched from there on. Anything in between fails the checks below.
        const std::size_t kept = fewer ? model.before_last_symbol : model.produced;
        ++(fewer ? one_symbol_fewer : as_the_model);
        EXPECT_EQ(d.region.contents(kept), prefix(w.output(), kept));
        EXPECT_TRUE(d.region.untouched_from(kept));
    }
    std::printf("%zu cuts keep the model's bytes, %zu one symbol fewer\n", as_the_model, one_symbol_fewer);
    RecordProperty("one_symbol_fewer", static_cast<int>(one_symbol_fewer));
}

// The final normalisation: after the last symbol the decoder takes one more
// byte when its range has fallen below 2^24; without that byte the stream is
// a data error, with it a success.
TEST(Input, FinalNormalisationNeedsItsByte)
{
    for (bool with_marker : {false, true}) {
        SCOPED_TRACE(with_marker ? "after an end marker" : "at the size");
        std::optional<StreamWriter> found;
        // Whether the range ends below 2^24 depends on the symbols, so the number of literals is
        // varied until it does.
        for (std::size_t count = 1; count < 200 && !found; ++count) {
            StreamWriter w(image_parameters.lc, image_parameters.lp, image_parameters.pb);
            w.literals(sample_bytes(count, 111));
            if (with_marker) {
                w.end_marker();
            }
            if (w.marks().back().last_bit_normalised) {
                // A copy of the writer before finish, which is called once on the copy below.
                found = w;
            }
        }
        // Has to stop the test here, as reading an empty optional is undefined.
        ASSERT_TRUE(found.has_value());
        StreamWriter& w = *found;
        const std::size_t produced = w.output().size();
        const Bytes stream = w.finish();
        // Without a spare byte at the end, dropping one byte below takes away exactly the one the
        // final normalisation needs.
        ASSERT_EQ(stream.size(), w.input_needed());
        // Ten bytes of room make the decoder go on to the marker instead of stopping at the size.
        const std::size_t out_size = with_marker ? produced + 10 : produced;

        const Decoded full = decode(stream, out_size, image_parameters);
        EXPECT_EQ(full.result, DecodeResult::ok);
        EXPECT_EQ(full.region.contents(produced), w.output());

        const Decoded short_one = decode(prefix(stream, stream.size() - 1), out_size, image_parameters);
        EXPECT_EQ(short_one.result, DecodeResult::data_error);
    }
}

}  // namespace
