/*
 * Measures how small a payload gets with the project's packer, xz and several lzma_alone settings.
 * Each encoder runs as a shell command in its own task, reads the same kernel file and writes its
 * own output beside it. Sizes are taken from the output files once the commands have succeeded; a
 * failed command surfaces as an exception from get().
 */
#include "bench/compression.h"

#include "bench/command.h"

#include <future>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

// lzma_alone's -d: the smallest dictionary that covers the whole input; a
// larger one finds the same matches and gives the same stream.
unsigned dictionary_bits(std::uint64_t size)
{
    unsigned bits = 12;  // lzma_alone's least
    // Stops at the first power of two that is not below the size, or at 30. Payload B's 9,067,987
    // bytes exceed 2^23 (8,388,608), so it gets 24.
    while (bits < 30 && (std::uint64_t{1} << bits) < size) {
        ++bits;
    }
    return bits;
}

}  // namespace

CompressionFigures compress(const Tools& tools, const Payload& payload)
{
    CompressionFigures figures;
    figures.kernel_bytes = payload.kernel.size();
    const std::string in = quote(payload.file.string());
    const fs::path base = payload.file.parent_path() / ("payload-" + payload.name);
    const fs::path xz_out = base.string() + ".xz";

    figures.xz_command = "xz --format=lzma --lzma1=preset=9e,lc=1,lp=2,pb=2 -k -c";
    const std::string dictionary = "-d" + std::to_string(dictionary_bits(payload.kernel.size()));
    auto alone_switches = [&](unsigned fast_bytes) {
        return "-a1 " + dictionary + " -fb" + std::to_string(fast_bytes) + " -mc1073741824 -mfbt4 -lc1 -lp2 -pb2";
    };
    // The command shown is the one for the first trial count, the same run that gives
    // lzma_alone_bytes below.
    figures.lzma_alone_command = "lzma_alone e " + alone_switches(trial_fast_bytes[0]);

    // Only this task writes to the figures while the others run, and its field is not read until
    // get() has returned.
    auto packer = std::async(std::launch::async, [&] { figures.packed = pack(tools, payload); });
    auto xz = std::async(std::launch::async,
                         [&] { run_checked(figures.xz_command + " " + in + " > " + quote(xz_out.string())); });
    std::vector<std::future<std::uint64_t>> trials;
    for (unsigned fast_bytes : trial_fast_bytes) {
        // The count is captured by value because the loop variable is gone or changed by the time
        // the task reads it.
        trials.push_back(std::async(std::launch::async, [&, fast_bytes] {
            const fs::path out = base.string() + ".lzma_alone-fb" + std::to_string(fast_bytes);
            run_checked("lzma_alone e " + in + " " + quote(out.string()) + " " + alone_switches(fast_bytes));
            return static_cast<std::uint64_t>(fs::file_size(out));
        }));
    }
    packer.get();
    xz.get();
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const std::uint64_t bytes = trials[i].get();
        if (i == 0) {
            figures.lzma_alone_bytes = bytes;
        }
        // Zero means no trial has been counted yet. On a tie the earlier, larger fast-byte count
        // stays.
        if (figures.best_trial_bytes == 0 || bytes < figures.best_trial_bytes) {
            figures.best_trial_bytes = bytes;
            figures.best_trial_fast_bytes = trial_fast_bytes[i];
        }
    }
    figures.packed_bytes = fs::file_size(figures.packed);
    figures.xz_bytes = fs::file_size(xz_out);
    return figures;
}

fs::path pack(const Tools& tools, const Payload& payload)
{
    const fs::path packed = payload.file.parent_path() / ("payload-" + payload.name + ".pack-kernel");
    run_checked(quote(tools.bin("pack-kernel").string()) + " " + quote(payload.file.string()) + " " +
                quote(packed.string()));
    return packed;
}

}  // namespace bench
