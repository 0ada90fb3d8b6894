// The payload check (check-payload) on crafted streams, one row per way a
// payload cannot boot and per case it must accept, and on what real
// encoders write.
#include "image/memory_map.h"
#include "tests/lzma/stream_writer.h"
#include "tests/lzma/test_data.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using lzmatest::Bytes;
using lzmatest::StreamWriter;
using testsupport::TempDir;

// Being a namespace-scope constant, this is built before main and shared by the tests below; the
// path is put in quotes where a command is made.
const std::string check_payload = std::string(HOST_BIN_DIR) + "/check-payload";

// Standard output and standard error are held apart, so a test can require that a refusal prints
// nothing on the first and an acceptance nothing on the second.
struct Checked {
    int status;
    std::string out, err;
};

// Runs the check on FILE and collects both streams. The error text goes to stderr.txt in FILE's
// own folder, so that folder must be writable, and a second run on a file in the same folder
// overwrites it.
Checked run_check(const std::filesystem::path& file)
{
    const auto err = file.parent_path() / "stderr.txt";
    // The subshell keeps its standard error apart from the output run_command captures.
    auto run =
        testsupport::run_command("('" + check_payload + "' '" + file.string() + "' 2>'" + err.string() + "')");
    // Read after the command has ended, when the shell has created the file even if nothing was
    // written to it.
    const Bytes e = testsupport::read_file(err);
    return {run.status, run.output, std::string(e.begin(), e.end())};
}

constexpr unsigned lc = 3, lp = 0, pb = 2;
// The byte packs the three parameters as (pb * 5 + lp) * 9 + lc: here (2 * 5 + 0) * 9 + 3 = 93,
// the 0x5d that the report test looks for.
const std::uint8_t props = lzmatest::properties_byte(lc, lp, pb);

// 100 bytes of literals: a stream that ends cleanly at 100 bytes.
StreamWriter hundred_literals()
{
    StreamWriter w(lc, lp, pb);
    w.literals(lzmatest::sample_bytes(100, 5));
    return w;
}

// No end marker: the decoder has to stop because the declared size is reached. Rows that declare
// 60 or 100 for these same bytes differ in nothing but the header.
Bytes clean_stream() { return hundred_literals().finish(); }

// The marker follows the 100th byte, so a header declaring 100 makes it a proper end, while one
// declaring 101 makes it come a byte too early.
Bytes with_end_marker()
{
    StreamWriter w = hundred_literals();
    w.end_marker();
    return w.finish();
}

// A match at distance 1 needs one byte already written. As the first symbol it points before the
// start of the output, which makes the stream invalid from its first symbol.
Bytes match_first()
{
    StreamWriter w(lc, lp, pb);
    w.match(1, 2);
    return w.finish();
}

// The literals are the valid ones of the clean stream; what is wrong is the length alone.
Bytes cut_short()
{
    StreamWriter w = hundred_literals();
    Bytes s = w.finish();
    // The cut is measured from input_needed(), not from the end of s, so the missing byte is one
    // the decoder must read to reach the declared size.
    s.resize(w.input_needed() - 1);
    return s;
}

// The limit itself must be accepted, so this stream has to decode to that size exactly. Matches of
// 273 bytes, the longest LZMA allows, keep the stream small.
Bytes largest_kernel()
{
    // One literal and 122,895 copies of 273 bytes: exactly the region's 33,550,336.
    StreamWriter w(lc, lp, pb);
    w.literal(0x90);
    w.match(1, 273);
    // The first match sets the distance and the loop repeats it. The sum comes out even: 1 +
    // 122,895 * 273 = 33,550,336. With another limit the last copy could run past it, which the
    // expectation after the loop would report.
    while (w.output().size() < KERNEL_REGION_LIMIT) {
        w.rep_match(0, 273);
    }
    EXPECT_EQ(w.output().size(), KERNEL_REGION_LIMIT);
    return w.finish();
}

// Takes its own copy of the stream and adds seven bytes after the end. Decoding stops before them,
// and the matching row expects the payload to be accepted.
Bytes with_leftover(Bytes s)
{
    s.insert(s.end(), {1, 2, 3, 4, 5, 6, 7});
    return s;
}

// The payload is a function, not bytes, so a row's stream is built when the loop reaches it and
// its failures are reported under that row's name.
struct Row {
    const char* name;
    std::function<Bytes()> payload;
    const char* expect;  // refusal text, or nullptr when accepted
};

// Part of the refusal text for a bad declared size. It is kept in one place because two tests
// search for it.
const std::string raw_kernel_hint = "a raw kernel goes through `make image KERNEL=`, which writes the size";

// A refused row checks a fragment of the message, an accepted row the verdict line.
TEST(PayloadCheck, RefusesWhatCannotBootAndAcceptsWhatCan)
{
    using lzmatest::payload;
    // The refusals isolate one fault at a time. The row with a nonzero high half declares
    // 4,294,967,396 bytes, whose low 32 bits are 100, the stream's true length, so it is refused
    // just because all 64 bits are examined. With size 60 the decoder stops among the 100
    // literals, and the code left over is not zero.
    const Row rows[] = {
        {"shorter than the header", [] { return Bytes(12, 0); }, "is 12 bytes, shorter than the 13-byte .lzma header"},
        {"properties byte 225", [] { return payload(225, 0x10000, 100, clean_stream()); },
         "has the properties byte 225 (0xe1), 225 or more, on which the boot halts with \"Incorrect LZMA stream "
         "properties!\""},
        {"properties byte 255", [] { return payload(255, 0x10000, 100, clean_stream()); }, "properties byte 255"},
        {"declared size 0", [] { return payload(props, 0x10000, 0, clean_stream()); },
         "declares a decoded size of 0: the boot would decode nothing"},
        {"unknown size", [] { return payload(props, 0x10000, ~std::uint64_t{0}, with_end_marker()); },
         "declares an unknown decoded size (all 64 bits set, as `xz --format=lzma` writes)"},
        {"one byte above the region", [] { return payload(props, 0x10000, KERNEL_REGION_LIMIT + 1, clean_stream()); },
         "declares a decoded size of 33550337 bytes (0x1fff001), more than the 33550336 bytes"},
        {"nonzero high half", [] { return payload(props, 0x10000, (std::uint64_t{1} << 32) + 100, clean_stream()); },
         "(the boot would read only its low 32 bits, 100)"},
        {"match as first symbol", [] { return payload(props, 0x10000, 100, match_first()); },
         "holds a damaged stream: decoding it as the boot does ends in a data error"},
        {"cut short", [] { return payload(props, 0x10000, 100, cut_short()); }, "holds a damaged stream"},
        {"end marker before the size", [] { return payload(props, 0x10000, 101, with_end_marker()); },
         "end marker comes after 100 bytes, before the declared 101"},
        {"final code not zero", [] { return payload(props, 0x10000, 100, hundred_literals().finish(1)); },
         "holds a stream with a damaged tail: after its last symbol the range decoder's code is 0x1, not 0"},
        {"more symbols than the size", [] { return payload(props, 0x10000, 60, clean_stream()); },
         "holds a stream with a damaged tail"},
        {"an ELF file", [] { Bytes b(200, 0); b[0] = 0x7F; b[1] = 'E'; b[2] = 'L'; b[3] = 'F'; return b; },
         "is an ELF file, not a payload"},

        {"clean end at the size", [] { return payload(props, 0x10000, 100, clean_stream()); }, nullptr},
        {"size 1", [] { StreamWriter w(lc, lp, pb); w.literal(7); return payload(props, 0x10000, 1, w.finish()); },
         nullptr},
        {"largest size", [] { return payload(props, 0x10000, KERNEL_REGION_LIMIT, largest_kernel()); }, nullptr},
        {"leftover input", [] { return payload(props, 0x10000, 100, with_leftover(clean_stream())); }, nullptr},
        {"end marker at the size", [] { return payload(props, 0x10000, 100, with_end_marker()); }, nullptr},
        {"dictionary size 0", [] { return payload(props, 0, 100, clean_stream()); }, nullptr},
        {"dictionary size all ones", [] { return payload(props, 0xFFFFFFFF, 100, clean_stream()); }, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh folder for each row, so neither the payload nor stderr.txt of an earlier row can
        // be read by mistake.
        TempDir dir("payload-check");
        const auto file = dir / "payload.lzma";
        testsupport::write_file(file, r.payload());
        const Checked c = run_check(file);
        if (r.expect != nullptr) {
            EXPECT_EQ(c.status, 1);
            EXPECT_EQ(c.out, "");
            // rfind with position 0 tries a match at the start alone, which makes this a prefix
            // test: the message must begin with the tool's name and the quoted path.
            EXPECT_EQ(c.err.rfind("check-payload: '" + file.string() + "' ", 0), 0u) << c.err;
            EXPECT_NE(c.err.find(r.expect), std::string::npos) << c.err;
            // One newline in all: the refusal is a single line, with no second message after it.
            EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
        } else {
            EXPECT_EQ(c.status, 0) << c.err;
            EXPECT_EQ(c.err, "");
            EXPECT_NE(c.out.find("verdict:         boots a kernel of"), std::string::npos) << c.out;
        }
    }
}

TEST(PayloadCheck, SizeRefusalsNameTheRawKernelRoute)
{
    using lzmatest::payload;
    // Zero, unknown, one byte above the limit, and 2^32, whose low 32 bits are all zero. These are
    // the ways a declared size can be wrong, and each refusal has to carry the hint.
    const std::uint64_t sizes[] = {0, ~std::uint64_t{0}, KERNEL_REGION_LIMIT + 1u, std::uint64_t{1} << 32};
    for (std::uint64_t size : sizes) {
        SCOPED_TRACE(size);
        TempDir dir("payload-size");
        const auto file = dir / "payload.lzma";
        testsupport::write_file(file, payload(props, 0x10000, size, clean_stream()));
        const Checked c = run_check(file);
        EXPECT_EQ(c.status, 1);
        EXPECT_NE(c.err.find(raw_kernel_hint), std::string::npos) << c.err;
    }
}

// The expected lines follow from the header written here: 0x10000 is 65536, and the stream holds
// 100 literals and then the end marker, so both the size and the marker are reported.
TEST(PayloadCheck, ReportsWhatItFound)
{
    TempDir dir("payload-report");
    const auto file = dir / "payload.lzma";
    testsupport::write_file(file, lzmatest::payload(props, 0x10000, 100, with_end_marker()));
    const Checked c = run_check(file);
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("properties:      0x5d (lc 3, lp 0, pb 2)"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("dictionary size: 65536 bytes"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("declared size:   100 bytes"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("decoded size:    100 bytes, ended by an end marker, final code 0"), std::string::npos)
        << c.out;
}

// What real encoders write: xz's legacy format always declares the unknown
// size; the SDK's own encoder and the packer write the real one.
TEST(PayloadCheck, RealEncoders)
{
    TempDir dir("payload-real");
    const auto kernel = std::filesystem::path(TARGET_BUILD_DIR) / "probe.bin";
    // Appends the quoted output path to COMMAND, so a command must end where that path belongs:
    // after the input for a tool that takes two paths, or after > for xz, which writes to standard
    // output.
    const auto encode = [&](const std::string& command, const std::string& name) {
        const auto out = dir / name;
        auto run = testsupport::run_command(command + " '" + out.string() + "'");
        // A missing encoder shows up here with its output, before the check is run on a file that
        // was not written.
        EXPECT_EQ(run.status, 0) << run.output;
        return out;
    };
    const auto xz = encode("xz --format=lzma -9 -c '" + kernel.string() + "' >", "xz.lzma");
    const auto alone = encode("lzma_alone e '" + kernel.string() + "'", "alone.lzma");
    const auto packed = encode("'" + std::string(HOST_BIN_DIR) + "/pack-kernel' '" + kernel.string() + "'", "packed.lzma");

    // The stream itself is a normal one; it is the size field of all ones that makes the check
    // refuse it.
    const Checked refused = run_check(xz);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("declares an unknown decoded size"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(raw_kernel_hint), std::string::npos) << refused.err;

    // The size of the raw input, not of a payload: the verdict must give the decoded length.
    const std::string size = std::to_string(std::filesystem::file_size(kernel));
    for (const auto& accepted : {alone, packed}) {
        SCOPED_TRACE(accepted.filename().string());
        const Checked c = run_check(accepted);
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_NE(c.out.find("verdict:         boots a kernel of " + size + " bytes"), std::string::npos) << c.out;
    }
}

// Only regular files are read, and no more than the longest payload an image
// can hold, so that no input can block the check or exhaust memory.
TEST(PayloadCheck, RefusesInputsItCannotRead)
{
    TempDir dir("payload-inputs");
    // Nothing opens this FIFO for writing, so a tool that opened it for a plain blocking read
    // would wait until the timeout.
    const auto fifo = dir / "fifo";
    ASSERT_EQ(testsupport::run_command("mkfifo '" + fifo.string() + "'").status, 0);
    const auto big = dir / "big.lzma";
    testsupport::write_file(big, {});
    // Grown from empty to 33,550,337 bytes without writing them, which is one byte above the
    // limit.
    std::filesystem::resize_file(big, KERNEL_REGION_LIMIT + 1u);
    // The messages are strings because they contain the temporary paths, and they are compared
    // whole.
    const struct { std::string path, message; } cases[] = {
        {"/dev/zero", "cannot read '/dev/zero': it is a character device, not a regular file"},
        {fifo.string(), "cannot read '" + fifo.string() + "': it is a FIFO, not a regular file"},
        {dir.path().string(), "cannot read '" + dir.path().string() + "': it is a directory, not a regular file"},
        {(dir / "none").string(), "cannot read '" + (dir / "none").string() + "': No such file or directory"},
        {big.string(), "'" + big.string() + "' is 33550337 bytes; no image holding it fits in the 33550336 bytes below the link base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // If the check blocks, it is killed after 10 seconds and the status is not 1, so the row
        // fails instead of hanging the test run. Standard error is not redirected here, so the
        // message arrives in run.output.
        auto run = testsupport::run_command("timeout -s KILL 10 '" + check_payload + "' '" + c.path + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "check-payload: " + c.message + "\n");
    }
}

}  // namespace
