/*
 * Builds the three payload kernels in memory and writes each to a file, so that the encoders read
 * from disk the same bytes the boot is later checked against. A and B come from the cross
 * toolchain: shared libraries are flattened with objcopy, while static ones are split into members
 * whose executable sections are joined. B begins with a copy of A, so A has to be made first. C
 * needs no library, only a seeded generator.
 */
#include "bench/payloads.h"

#include "bench/ar_archive.h"
#include "bench/command.h"
#include "bench/table.h"
#include "sim/elf32.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace bench {

namespace {

namespace fs = std::filesystem;

const fs::path cross_lib = "/usr/mipsel-linux-gnu/lib";
const fs::path gcc_cross = "/usr/lib/gcc-cross/mipsel-linux-gnu";
constexpr std::uint32_t sht_progbits = 1;

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void write_bytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// What the dynamic loader would map of a shared library, as one flat image
// (code, read-only data, data; gaps between segments zero).
Bytes loadable_image(const fs::path& library, const fs::path& work_dir)
{
    const fs::path out = work_dir / (library.filename().string() + ".bin");
    run_checked("mipsel-linux-gnu-objcopy -O binary " + quote(library.string()) + " " + quote(out.string()));
    Bytes bytes = sim::read_binary_file(out.string());
    // The flattened file was only a way to get objcopy's output into memory.
    fs::remove(out);
    return bytes;
}

// The executable sections of every object in a static library, in order.
Bytes archive_code(const fs::path& archive)
{
    Bytes code;
    for (const Bytes& member : archive_members(sim::read_binary_file(archive.string()))) {
        const sim::Elf32 object(member);
        for (const sim::ElfSection& section : object.sections()) {
            // Keeps sections that have contents in the file and are marked executable, which
            // leaves out data, symbol tables and relocations. The bytes are taken as the object
            // file holds them, before any linking.
            if (section.type == sht_progbits && (section.flags & sim::elf_shf_execinstr) && section.size != 0) {
                append(code, object.bytes(section.offset, section.size));
            }
        }
    }
    return code;
}

// Looks for the library in each subdirectory of the compiler's directory, since the version in the
// path is not fixed.
fs::path gcc_library(const char* name)
{
    std::vector<fs::path> found;
    // Without this test a missing directory would throw from the iterator; now it ends in the
    // message below, which names the library.
    if (fs::is_directory(gcc_cross)) {
        for (const auto& version : fs::directory_iterator(gcc_cross)) {
            if (fs::exists(version.path() / name)) {
                found.push_back(version.path() / name);
            }
        }
    }
    if (found.empty()) {
        throw std::runtime_error(std::string("no ") + name + " under " + gcc_cross.string());
    }
    // Directory order is unspecified, so with several matches the greatest path is taken, which
    // gives the same choice on every run.
    return *std::max_element(found.begin(), found.end());
}

// Must come last, when the kernel is complete: a later change to the bytes in memory would not
// reach the file that gets packed, and the boot would no longer match.
void finish(Payload& payload, const fs::path& work_dir)
{
    fs::create_directories(work_dir);
    payload.file = work_dir / ("kernel-" + payload.name + ".bin");
    write_bytes(payload.file, payload.kernel);
}

}  // namespace

Payload small_payload(const fs::path& work_dir)
{
    // finish() creates the directory too, but objcopy already writes into it before that.
    fs::create_directories(work_dir);
    Payload payload;
    payload.name = "A";
    payload.recipe = "libc.so.6 + libstdc++.so.6.0.30, loadable images (objcopy -O binary)";
    append(payload.kernel, loadable_image(cross_lib / "libc.so.6", work_dir));
    append(payload.kernel, loadable_image(cross_lib / "libstdc++.so.6.0.30", work_dir));
    finish(payload, work_dir);
    return payload;
}

// Expects the work directory to exist; making A in the same directory has seen to that.
Payload large_payload(const fs::path& work_dir, const Payload& small)
{
    Payload payload;
    payload.name = "B";
    payload.recipe =
        "A + libm, libgomp, libgcc_s, ld.so, libnsl images + code sections of libc.a, libstdc++.a, libm.a, "
        "libgcc.a members, cut at " +
        std::to_string(large_payload_size) + " bytes";
    payload.kernel = small.kernel;
    for (const char* library : {"libm.so.6", "libgomp.so.1.0.0", "libgcc_s.so.1", "ld.so.1", "libnsl.so.1"}) {
        append(payload.kernel, loadable_image(cross_lib / library, work_dir));
    }
    // Both kinds of path are resolved before the loop, so a missing compiler library is an error
    // even when the loop would have stopped before reaching it.
    const fs::path archives[] = {cross_lib / "libc.a", gcc_library("libstdc++.a"), cross_lib / "libm.a",
                                 gcc_library("libgcc.a"), gcc_library("libstdc++fs.a")};
    for (const fs::path& archive : archives) {
        // Reading stops once there is enough code. The last archive is appended whole, and the
        // surplus is cut off below.
        if (payload.kernel.size() >= large_payload_size) {
            break;
        }
        append(payload.kernel, archive_code(archive));
    }
    // With this test passed, resize() can only shorten the kernel; otherwise it would fill the gap
    // with zeros, which compress far better than code.
    if (payload.kernel.size() < large_payload_size) {
        throw std::runtime_error("the toolchain's libraries hold less code than the large payload needs");
    }
    payload.kernel.resize(large_payload_size);
    finish(payload, work_dir);
    return payload;
}

Payload incompressible_payload(const fs::path& work_dir)
{
    constexpr unsigned seed = 1;
    Payload payload;
    payload.name = "C";
    payload.recipe = grouped(incompressible_payload_size) + " pseudo-random bytes (mt19937, seed " +
                     std::to_string(seed) + ")";
    // The standard fixes this generator's output for a given seed, so the bytes are the same with
    // any standard library.
    std::mt19937 random(seed);
    payload.kernel.resize(incompressible_payload_size);
    for (auto& byte : payload.kernel) {
        // Each 32-bit output gives one byte, its top eight bits.
        byte = static_cast<std::uint8_t>(random() >> 24);
    }
    finish(payload, work_dir);
    return payload;
}

}  // namespace bench
