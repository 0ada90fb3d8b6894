// `make image` refuses before linking and leaves no image behind; run with
// the build taken as made (make -o build), into a folder of the test's own.
#include "tests/lzma/test_data.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::TempDir;

// The -o option keeps make from remaking the build target. The arguments are passed to the shell
// unquoted, so callers quote their own paths.
testsupport::CommandResult make_image(const std::filesystem::path& out, const std::string& arguments)
{
    // The host programs' folder lies directly in the build folder, so its parent is what BUILD has
    // to name.
    const std::filesystem::path build = std::filesystem::path(HOST_BIN_DIR).parent_path();
    return testsupport::run_command("make -s --no-print-directory -C '" + std::string(SOURCE_DIR) +
                                    "' -o build image BUILD='" + build.string() + "' IMAGE_DIR='" + out.string() +
                                    "' " + arguments);
}

// A previous image in OUT, which a failed build must not leave behind.
void previous_image(const std::filesystem::path& out)
{
    // Their content is irrelevant; any_image looks for the same four names, so the two lists have
    // to stay in step.
    for (const char* name : {"loader.bin", "loader.elf", "loader.sym.elf", "loader.map"}) {
        testsupport::write_file(out / name, {1, 2, 3});
    }
}

// True as soon as one of the four is found: a single leftover is enough to fail. The payload is
// not among them and is checked separately.
bool any_image(const std::filesystem::path& out)
{
    for (const char* name : {"loader.bin", "loader.elf", "loader.sym.elf", "loader.map"}) {
        if (std::filesystem::exists(out / name)) {
            return true;
        }
    }
    return false;
}

TEST(MakeImage, RefusesBeforeLinkingAndLeavesNoImage)
{
    TempDir dir("make-image-refused");
    const auto bad = dir / "unknown-size.lzma";
    // A size field of all ones is how an LZMA header says that the size is unknown.
    testsupport::write_file(bad, lzmatest::payload(0x5D, 0x10000, ~std::uint64_t{0}, {0, 0, 0, 0, 0}));
    // "KERNEL=" and "PAYLOAD=" set the variables to nothing on the command line, which overrides
    // an ordinary assignment in the makefile.
    const struct { const char* name; std::string arguments, message; } cases[] = {
        {"refused payload", "PAYLOAD='" + bad.string() + "'", "check-payload: '" + bad.string() + "' declares an unknown"},
        {"empty KERNEL", "KERNEL=", "make image: KERNEL is empty; it must name a raw kernel image"},
        {"empty PAYLOAD", "PAYLOAD=", "make image: PAYLOAD is empty"},
        {"missing kernel", "KERNEL='" + (dir / "none.bin").string() + "'", "pack-kernel: cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = dir / "out";
        std::filesystem::create_directories(out);
        // Every case shares the folder, so the old files are put back each time; otherwise the
        // later cases would find nothing to remove.
        previous_image(out);
        auto run = make_image(out, c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(any_image(out)) << run.output;
        // Nothing puts a payload here beforehand, so one found now was left by a failed run.
        EXPECT_FALSE(std::filesystem::exists(out / "payload.lzma"));
    }
}

TEST(MakeImage, LinksAnAcceptedPayload)
{
    TempDir dir("make-image-accepted");
    const auto out = dir / "out";
    auto run = make_image(out, "KERNEL='" + std::string(TARGET_BUILD_DIR) + "/probe.bin'");
    ASSERT_EQ(run.status, 0) << run.output;
    // The verdict line shows that the payload was checked on the way to the link, not merely
    // packed.
    EXPECT_NE(run.output.find("verdict:         boots a kernel of"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(out / "loader.elf"));
    EXPECT_TRUE(std::filesystem::exists(out / "loader.bin"));
    EXPECT_TRUE(std::filesystem::exists(out / "payload.lzma"));
}

}  // namespace
