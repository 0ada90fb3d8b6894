// The link step (image/link-image with image/loader.ld) around small target
// fixtures: the constants it hands to the code, the raw image it emits, and
// the links it must refuse.
#include "image/elf_wrapper.h"
#include "tests/image/tool_run.h"
#include "tests/support/files.h"
#include "tests/support/image_link.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

using testsupport::Bytes;
using testsupport::TempDir;
using testsupport::symbol_value;
using testsupport::target_object;

constexpr std::uint32_t link_base = 0x82000000;

// A payload of SIZE bytes; only its size matters to the link step.
Bytes payload_of(std::size_t size, unsigned seed = 3)
{
    std::mt19937 rng(seed);
    Bytes p(size);
    for (auto& b : p) {
        b = static_cast<std::uint8_t>(rng());
    }
    return p;
}

// Payload start with a fixture's code and texts, from a link with the
// smallest payload.
std::uint32_t payload_start_of(const std::vector<std::filesystem::path>& objects)
{
    TempDir dir("link-probe");
    auto image = testsupport::link_image(dir.path(), payload_of(13), objects);
    return symbol_value(image.sym_elf, "payload_start");
}

// The bytes of one section of a relocatable fixture object.
Bytes section_bytes(const std::filesystem::path& object, const std::string& section, const TempDir& dir)
{
    const auto out = dir / "section.bin";
    auto run = testsupport::run_command("mipsel-linux-gnu-objcopy -O binary --only-section=" + section + " '" +
                                        object.string() + "' '" + out.string() + "'");
    if (run.status != 0) {
        throw std::runtime_error(run.output);
    }
    return testsupport::read_file(out);
}

struct Extent {
    std::uint32_t address, size;
};

// Address and size of an output section of the symbolled ELF.
Extent section_extent(const std::filesystem::path& sym_elf, const std::string& name)
{
    auto run = testsupport::run_command("mipsel-linux-gnu-readelf -S -W '" + sym_elf.string() + "'");
    std::regex line(R"(\]\s+(\S+)\s+\S+\s+([0-9a-f]{8})\s+[0-9a-f]+\s+([0-9a-f]+)\s)");
    std::istringstream lines(run.output);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line) && m[1] == name) {
            return {static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16)),
                    static_cast<std::uint32_t>(std::stoul(m[3], nullptr, 16))};
        }
    }
    throw std::runtime_error("no section " + name + " in " + sym_elf.string());
}

struct MapExpectation {
    std::uint32_t payload_end, loader_variables, stack_bottom, stack_top, initial_stack_pointer;
};

void expect_memory_map(const std::filesystem::path& sym_elf, const MapExpectation& e)
{
    EXPECT_EQ(symbol_value(sym_elf, "payload_end"), e.payload_end);
    EXPECT_EQ(symbol_value(sym_elf, "loader_variables"), e.loader_variables);
    EXPECT_EQ(symbol_value(sym_elf, "stack_bottom"), e.stack_bottom);
    EXPECT_EQ(symbol_value(sym_elf, "stack_top"), e.stack_top);
    EXPECT_EQ(symbol_value(sym_elf, "workspace_base"), e.stack_top);
    EXPECT_EQ(symbol_value(sym_elf, "initial_stack_pointer"), e.initial_stack_pointer);
    const char* words[] = {"payload_remaining", "payload_cursor", "decoder_lc", "decoder_lp",
                           "decoder_pb", "decoder_workspace", "kernel_size", "kernel_address"};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(symbol_value(sym_elf, words[i]), e.loader_variables + 4 * i) << words[i];
    }
}

TEST(LinkStep, ConstantsForAnImageEndingAt0x824720DB)
{
    const std::vector objects = {target_object("image_fixture_entry"), target_object("image_fixture_messages")};
    const std::uint32_t start = payload_start_of(objects);
    TempDir dir("link-tabled");
    const auto payload = payload_of(0x824720DB - start);
    auto image = testsupport::link_image(dir.path(), payload, objects);

    EXPECT_EQ(symbol_value(image.sym_elf, "startup"), link_base);
    EXPECT_EQ(symbol_value(image.sym_elf, "payload_start"), start);
    // A gap of 5 bytes up to the next line, then the 512 KiB reserve.
    expect_memory_map(image.sym_elf, {0x824720DB, 0x824F20E0, 0x824F2100, 0x824F4100, 0x824F40F0});

    const auto raw = testsupport::read_file(image.bin);
    ASSERT_EQ(raw.size(), 0x4720DBu);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), raw.end() - payload.size()));
    EXPECT_TRUE(testsupport::read_file(image.elf) == image::wrap_raw_image(raw));
}

TEST(LinkStep, NoGapWhenTheImageEndsOnALine)
{
    const std::vector objects = {target_object("image_fixture_entry")};
    const std::uint32_t start = payload_start_of(objects);
    TempDir dir("link-aligned");
    auto image = testsupport::link_image(dir.path(), payload_of(0x824720E0 - start), objects);
    expect_memory_map(image.sym_elf, {0x824720E0, 0x824F20E0, 0x824F2100, 0x824F4100, 0x824F40F0});
    EXPECT_EQ(std::filesystem::file_size(image.bin), 0x4720E0u);
}

TEST(LinkStep, RawImageIsCodeThenPaddedTextsThenPayload)
{
    TempDir dir("link-layout");
    const Bytes payload = payload_of(1001);
    auto image = testsupport::link_image(
        dir.path(), payload, {target_object("image_fixture_entry"), target_object("image_fixture_messages")});
    const auto text = section_extent(image.sym_elf, ".text");
    const auto rodata = section_extent(image.sym_elf, ".rodata");
    const auto payload_section = section_extent(image.sym_elf, ".payload");
    // Code, texts and payload follow each other without a gap.
    EXPECT_EQ(text.address, link_base);
    EXPECT_EQ(rodata.address, text.address + text.size);
    EXPECT_EQ(payload_section.address, rodata.address + rodata.size);
    EXPECT_EQ(symbol_value(image.sym_elf, "payload_start"), payload_section.address);
    EXPECT_EQ(symbol_value(image.sym_elf, "payload_end"), payload_section.address + payload.size());

    // The code: startup first, then whatever alignment fill the empty
    // .text sections of the objects ask for (zeros, which are no-ops).
    TempDir work("link-layout-parts");
    const Bytes startup = section_bytes(target_object("image_fixture_entry"), ".text.entry", work);
    ASSERT_FALSE(startup.empty());
    ASSERT_GE(text.size, startup.size());
    Bytes expected = startup;
    expected.resize(text.size, 0);
    // Each text with its NUL and zero bytes up to a multiple of 4.
    const std::string banner_sized = "0123456789012345678901234567890123456789012";
    expected.insert(expected.end(), 4, 0);  // the empty text
    expected.insert(expected.end(), banner_sized.begin(), banner_sized.end());
    expected.push_back(0);  // 43 characters and the NUL: 44 bytes, no fill
    for (char c : std::string("short")) {
        expected.push_back(static_cast<std::uint8_t>(c));
    }
    expected.insert(expected.end(), 3, 0);
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(rodata.size, 4u + 44u + 8u);
    EXPECT_TRUE(testsupport::read_file(image.bin) == expected);
}

TEST(LinkStep, RefusesWhatTheImageMustNotHold)
{
    // The orphan fixtures hold the start-up themselves and use their section
    // from it, so that section garbage collection keeps it.
    const struct { const char* fixture; bool own_startup; const char* message; } cases[] = {
        {"image_fixture_writable", false, "loader link: writable data (.data/.sdata/.got) is not allowed in the image"},
        {"image_fixture_literal", false,
         "loader link: read-only data other than message texts (.rodata.messages) is not allowed"},
        {"image_fixture_zero_data", false,
         "loader link: zero-initialised data (.bss/.sbss/common) is not allowed in the image"},
        {"image_fixture_constructor", false,
         "loader link: constructor or destructor tables are not allowed in the image"},
        {"image_fixture_orphan_rodata", true, "unplaced orphan section `.mytable'"},
        {"image_fixture_orphan_data", true, "unplaced orphan section `.mydata'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<std::filesystem::path> objects = {target_object(c.fixture)};
        if (!c.own_startup) {
            objects.insert(objects.begin(), target_object("image_fixture_entry"));
        }
        TempDir dir("link-refused");
        auto run = testsupport::try_link_image(dir.path(), payload_of(64), objects);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(imagetest::directory_listing(dir.path()), "payload.bin");
    }
}

TEST(LinkStep, StartupCopyAtMostTheDistanceToTheLinkBase)
{
    // The copy runs from the link base to the loader variables, which lie
    // 512 KiB above the image's end rounded up to 32 bytes. 33,550,336 bytes
    // is the most that fits: an image ending on a line 0x80000 below that
    // links, one byte more does not.
    const std::vector objects = {target_object("image_fixture_entry")};
    const std::uint32_t start = payload_start_of(objects);
    const std::uint32_t longest_end = link_base + 33'550'336 - 0x80000;
    {
        TempDir dir("link-longest");
        auto image = testsupport::link_image(dir.path(), payload_of(longest_end - start), objects);
        EXPECT_EQ(symbol_value(image.sym_elf, "loader_variables"), link_base + 33'550'336u);
    }
    TempDir dir("link-too-long");
    auto run = testsupport::try_link_image(dir.path(), payload_of(longest_end + 1 - start), objects);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("loader link: image plus reserve is longer than the 33550336 bytes between kernel load "
                              "address and link base; the start-up copy would overwrite its own source"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(imagetest::directory_listing(dir.path()), "payload.bin");
}

}  // namespace
