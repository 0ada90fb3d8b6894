// The stream writer against the SDK's unchanged decoder: its streams are
// standard LZMA, so the crafted streams of the other tests differ from a
// normal stream only where they are meant to.
#include "tests/lzma/stock_decoder.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"

#include <gtest/gtest.h>

namespace {

using namespace lzmatest;

TEST(StreamWriter, WritesStreamsTheSdkDecodes)
{
    const unsigned parameters[][3] = {{3, 0, 2}, {1, 2, 2}, {0, 0, 0}, {8, 4, 4}, {0, 4, 1}};
    for (const auto& p : parameters) {
        SCOPED_TRACE(testing::Message() << "lc " << p[0] << " lp " << p[1] << " pb " << p[2]);
        StreamWriter w(p[0], p[1], p[2]);
        w.literals(sample_bytes(300, 7));
        w.match(300, 273);
        w.literal(0x41);
        w.rep_match(1, 12);
        w.rep_match(3, 20);
        w.short_rep();
        w.match(600, 40);
        w.rep_match(2, 2);
        w.rep_match(0, 100);
        w.literals(sample_bytes(20, 8));
        w.end_marker();
        const Bytes stream = w.finish();

        EXPECT_EQ(stream[0], 0);
        EXPECT_EQ(stream.size(), w.input_needed());
        const StockDecoded stock = stock_decode(stream, w.output().size() + 100, p[0], p[1], p[2]);
        EXPECT_EQ(stock.result, SZ_OK);
        EXPECT_EQ(stock.status, LZMA_STATUS_FINISHED_WITH_MARK);
        EXPECT_EQ(stock.input_taken, stream.size());
        EXPECT_EQ(stock.output, w.output());
    }
}

}  // namespace
