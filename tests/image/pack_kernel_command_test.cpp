// build/bin/pack-kernel as `make image` runs it.
#include "image/kernel_packer.h"
#include "tests/image/lzma_round_trip.h"
#include "tests/image/tool_run.h"
#include "tests/support/files.h"
#include "tests/support/output_path_table.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::TempDir;

// The kernel goes through the built tool and back through the decoder, so the test covers the
// header and the stream together rather than comparing with stored payload bytes.
TEST(PackKernelCommand, WritesThePayloadItDecodesTo)
{
    TempDir dir("pack-kernel");
    Bytes kernel(1024, 0);
    // The pattern repeats every 251 bytes and changes every 997, which gives the encoder both
    // matches and fresh bytes. For i = 1000 the byte is 247 ^ 1 = 246, since % and / bind tighter
    // than ^.
    for (int i = 0; i < 100'000; ++i) {
        kernel.push_back(static_cast<std::uint8_t>(i % 251 ^ i / 997));
    }
    testsupport::write_file(dir / "kernel.bin", kernel);
    auto run = imagetest::run_tool(PACK_KERNEL, dir / "kernel.bin", dir / "payload.lzma");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    const auto payload = testsupport::read_file(dir / "payload.lzma");
    const auto decoded = imagetest::decode_payload(payload);
    EXPECT_EQ(decoded.problem, "");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two vectors of 101,024 bytes.
    EXPECT_TRUE(decoded.bytes == kernel);
    // The exact listing also fails on a temporary file left beside the payload.
    EXPECT_EQ(imagetest::directory_listing(dir.path()), "kernel.bin payload.lzma");
}

// In each message {} stands for the input's path. The row with /dev/zero names its own input, so
// its make_input does nothing. 33,550,337 is one byte above the limit, the smallest size refused
// for length.
const imagetest::Refusal refusals[] = {
    {"missing", [](const std::filesystem::path&) {},
     "pack-kernel: cannot read '{}': No such file or directory\n"},
    {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
     "pack-kernel: cannot read '{}': it is a directory, not a regular file\n"},
    {"fifo", testsupport::make_fifo, "pack-kernel: cannot read '{}': it is a FIFO, not a regular file\n"},
    {"endless", [](const std::filesystem::path&) {},
     "pack-kernel: cannot read '{}': it is a character device, not a regular file\n", "/dev/zero"},
    {"empty", [](const std::filesystem::path& p) { testsupport::write_file(p, {}); },
     "pack-kernel: '{}' is empty; a kernel image has at least one byte\n"},
    {"elf",
     [](const std::filesystem::path& p) {
         // Eight identification bytes padded with zeros to 2048: enough to be recognised as ELF,
         // though the rest of the header is blank.
         Bytes elf = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
         elf.resize(2048, 0);
         testsupport::write_file(p, elf);
     },
     "pack-kernel: '{}' is an ELF file, not a raw kernel image; make the raw image with "
     "`mipsel-linux-gnu-objcopy -O binary vmlinux vmlinux.bin`\n"},
    {"too_large", [](const std::filesystem::path& p) { testsupport::make_sparse_file(p, 33'550'337); },
     "pack-kernel: '{}' is 33550337 bytes; decoded at the kernel load address it must end at the link base, "
     "so at most 33550336 bytes\n"},
    // Read only up to the limit, yet refused with its whole size.
    {"far_too_large", [](const std::filesystem::path& p) { testsupport::make_sparse_file(p, 1ull << 40); },
     "pack-kernel: '{}' is 1099511627776 bytes; decoded at the kernel load address it must end at the link base, "
     "so at most 33550336 bytes\n"},
};

TEST(PackKernelCommand, RefusesBadInputAndLeavesNoFile)
{
    imagetest::expect_refusals(PACK_KERNEL, refusals, "pack-kernel-refusal", "vmlinux", "payload.lzma");
}

TEST(PackKernelCommand, OutputPathsItRefusesAndWritesThrough)
{
    testsupport::expect_output_path_table(
        {"pack-kernel", 1, [](const std::filesystem::path& p) { testsupport::write_file(p, Bytes(4096, 0x5A)); },
         [](const std::filesystem::path& in, const std::filesystem::path& out) {
             // PACK_KERNEL has to be a string literal macro, because it is joined here to the
             // quotes beside it at compile time.
             return testsupport::within_seconds("'" PACK_KERNEL "' '" + in.string() + "' '" + out.string() + "'");
         }});
}

}  // namespace
