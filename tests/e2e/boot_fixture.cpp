/*
 * Turns a payload into a finished boot that a test can inspect. A payload comes from the packer or
 * is assembled from a crafted stream; boot links it with the loader, loads the image on a new
 * board, runs it and returns image, board and report together. Failed host tools throw with their
 * output, so a test does not go on with a missing file.
 */
#include "tests/e2e/boot_fixture.h"

#include <stdexcept>

namespace e2e {

std::string on_the_line(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += '\r';
    }
    return out;
}

std::string expected_preamble()
{
    return on_the_line("\n\nQuorvik kernel loader for MIPS based SoC\n"
                       "Copyright (C) 2026 The Quorvik kernel loader developers\n");
}

// Writes both numbers low byte first, after the properties byte: 1 + 4 + 8 = 13 bytes of header.
// The default dictionary, 0x00800000, becomes 00 00 80 00.
Bytes payload(std::uint8_t properties, std::uint64_t size, const Bytes& stream, std::uint32_t dictionary)
{
    Bytes out{properties};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(dictionary >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes pack(const testsupport::TempDir& dir, const Bytes& kernel)
{
    const auto in = dir / "kernel.bin";
    const auto out = dir / "kernel.lzma";
    testsupport::write_file(in, kernel);
    auto result = testsupport::run_command(std::string(HOST_BIN_DIR) + "/pack-kernel '" + in.string() + "' '" +
                                           out.string() + "'");
    if (result.status != 0) throw std::runtime_error("pack-kernel failed: " + result.output);
    return testsupport::read_file(out);
}

Bytes probe_kernel()
{
    return testsupport::read_file(std::filesystem::path(TARGET_BUILD_DIR) / "probe.bin");
}

Bytes padded_probe(const testsupport::TempDir& dir, std::uint32_t size)
{
    const auto out = dir / "probe-padded.bin";
    auto result = testsupport::run_command(std::string(HOST_BIN_DIR) + "/probe-pad '" + TARGET_BUILD_DIR +
                                           "/probe.bin' '" + out.string() + "' " + std::to_string(size));
    if (result.status != 0) throw std::runtime_error("probe-pad failed: " + result.output);
    return testsupport::read_file(out);
}

Boot boot(const testsupport::TempDir& dir, const Bytes& payload, const sim::BoardConfig& config,
          const std::function<void(sim::Board&, const testsupport::LinkedImage&)>& seed)
{
    Boot b;
    b.image = testsupport::link_image(dir.path() / "image", payload, {testsupport::target_object("loader")});
    sim::BoardConfig cfg = config;
    // Symbols come from the image just linked unless the caller chose a file.
    if (cfg.symbols.empty()) cfg.symbols = b.image.sym_elf.string();
    b.board = std::make_unique<sim::Board>(cfg);
    b.board->load_elf(b.image.elf.string());
    // Runs after the image is loaded, so that loading cannot overwrite the seeded bytes, and
    // before the first instruction. The image is passed along for looking up symbol addresses.
    if (seed) seed(*b.board, b.image);
    b.report = b.board->run();
    return b;
}

std::vector<sim::CacheEvent> flush_events(const sim::Report& report)
{
    std::vector<sim::CacheEvent> events;
    bool after_sync = false;
    for (const auto& e : report.cache_trace) {
        // Tested before the flag is set, so the first sync is left out while any later one is
        // kept. A trace of cache, sync, cache, cache yields the last two events.
        if (after_sync) events.push_back(e);
        if (e.kind == sim::CacheEvent::sync && !after_sync) after_sync = true;
    }
    // Keeps a missing barrier apart from an empty flush, which is the valid result for a kernel of
    // size 0.
    if (!after_sync) throw std::runtime_error("no start-up barrier in the cache trace");
    return events;
}

}  // namespace e2e
