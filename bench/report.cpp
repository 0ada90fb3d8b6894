/*
 * Turns the figures of a finished benchmark run into a plain-text report on a stream; nothing is
 * measured here. print_report, the one function visible outside, writes the sections in a fixed
 * order and leaves four of the tables to the print_ helpers, which gather their cells as strings
 * and print them through a Table. Tables that compare payloads have one column per run, so their
 * rows take cells in the order of the header. The run list must not be empty and its order
 * matters: the first run supplies the loader sizes and the variants' payload, the last is set
 * against the uncached boot.
 */
#include "bench/report.h"

#include "bench/table.h"
#include "sim/board.h"

#include <algorithm>
#include <string>

namespace bench {

namespace {

// Bytes in one cache line, the divisor for both the cache loop and the flush figures.
constexpr std::uint32_t cache_line = 32;
// Probability entries for the packer's lc 1, lp 2.
constexpr std::uint32_t workspace_entries = 1846 + (768u << (1 + 2));

// Gives "-" when there are no units, so a zero size never reaches the division; 10 over 4 gives
// "2.50".
std::string per(std::uint64_t count, std::uint64_t units, int digits = 2)
{
    return units == 0 ? "-" : fixed(double(count) / double(units), digits);
}

std::string lines_of(std::uint64_t bytes)
{
    // Rounds up, so a part line counts as a whole one: 33 bytes give 64 / 32 = 2 lines, and 0
    // bytes give 31 / 32 = 0.
    return grouped((bytes + cache_line - 1) / cache_line);
}

void print_phases(const std::vector<PayloadRun>& runs, std::ostream& out)
{
    std::vector<std::string> header = {"Instructions per phase"};
    for (const auto& run : runs) {
        header.push_back("payload " + run.payload->name);
    }
    Table table(header);
    for (int p = 0; p < static_cast<int>(Phase::count); ++p) {
        const Phase phase = static_cast<Phase>(p);
        // The row for Phase::other is kept only if some run counted instructions there; the other
        // phases keep their row even when all counts are zero.
        bool any = phase != Phase::other;
        std::vector<std::string> row = {phase_label(phase)};
        for (const auto& run : runs) {
            row.push_back(grouped(run.boot.phases[phase]));
            any |= run.boot.phases[phase] != 0;
        }
        if (any) {
            table.add(row);
        }
    }
    // These rows are built side by side: the loop below appends one cell to each of them per run,
    // which keeps the columns in step with the header.
    std::vector<std::string> total = {"total (kernel entry not counted)"};
    std::vector<std::string> per_byte = {"decoding instructions per decoded byte"};
    std::vector<std::string> copy = {"copy: instructions per word (words)"};
    std::vector<std::string> cache = {"cache loop: instructions per line (lines)"};
    std::vector<std::string> flush = {"flush: instructions per line (lines)"};
    std::vector<std::string> fill = {"workspace: instructions per entry (" + grouped(workspace_entries) + " entries)"};
    std::vector<std::string> ops = {"cache instructions executed"};
    for (const auto& run : runs) {
        const PhaseCounts& ph = run.boot.phases;
        const std::uint64_t kernel = run.compression.kernel_bytes;
        total.push_back(grouped(run.boot.instructions));
        // Three decimals here, since small differences in the decoder's cost per byte matter more
        // than in the coarser figures below.
        per_byte.push_back(per(ph[Phase::decoding], kernel, 3));
        // The image's copied bytes are taken as 4-byte words: 4,096 bytes count as 1,024 words,
        // and the instructions of the copy phase are divided by that.
        copy.push_back(per(ph[Phase::startup_copy], run.image.copied_bytes / 4) + " (" +
                       grouped(run.image.copied_bytes / 4) + ")");
        // The copy's end lies on a line boundary: the loader variables do.
        cache.push_back(per(ph[Phase::startup_cache], run.image.copied_bytes / cache_line) + " (" +
                        grouped(run.image.copied_bytes / cache_line) + ")");
        // The kernel may end inside a line, so its size is rounded up, unlike the copied bytes
        // above: 100 bytes give 131 / 32 = 4 lines. The divisor and the count in brackets follow
        // the same rule and must change together.
        flush.push_back(per(ph[Phase::flush], (kernel + cache_line - 1) / cache_line) + " (" + lines_of(kernel) + ")");
        // The table's size does not depend on the payload: 1846 + 768 * 8 = 7,990 entries for each
        // run.
        fill.push_back(per(ph[Phase::workspace], workspace_entries));
        ops.push_back(grouped(run.boot.cache_operations));
    }
    // The order of this list is the order of the printed rows. Pointers keep the list from copying
    // the vectors; add then takes its own copy of each.
    for (auto* row : {&total, &per_byte, &copy, &cache, &flush, &fill, &ops}) {
        table.add(*row);
    }
    table.print(out);
    for (const auto& run : runs) {
        // Names the symbols behind the "other" row, one line per payload, and prints nothing for a
        // run without any.
        if (!run.boot.phases.other_symbols.empty()) {
            out << "  other (payload " << run.payload->name << "):";
            for (const auto& name : run.boot.phases.other_symbols) {
                out << ' ' << name;
            }
            out << '\n';
        }
    }
}

void print_compression(const std::vector<PayloadRun>& runs, std::ostream& out)
{
    std::vector<std::string> header = {"Payload bytes (ratio to the kernel)"};
    for (const auto& run : runs) {
        header.push_back("payload " + run.payload->name);
    }
    Table table(header);
    std::vector<std::string> kernel = {"kernel (raw image)"};
    std::vector<std::string> packed = {"pack-kernel (13-byte header, no end marker)"};
    std::vector<std::string> xz = {"xz -9e lc1 lp2 pb2 (with end marker)"};
    std::vector<std::string> alone = {"lzma_alone, strongest, lc1 lp2 pb2"};
    std::vector<std::string> margin = {"pack-kernel minus the smaller reference"};
    std::string tried;
    for (unsigned fast_bytes : trial_fast_bytes) {
        // The slash goes in front of every value but the first, so 32 and 64 would read "32/64".
        tried += (tried.empty() ? "" : "/") + std::to_string(fast_bytes);
    }
    std::vector<std::string> trial = {"lzma_alone, smallest of -fb " + tried};
    for (const auto& run : runs) {
        const CompressionFigures& c = run.compression;
        kernel.push_back(grouped(c.kernel_bytes));
        packed.push_back(grouped(c.packed_bytes) + " (" + percent(c.packed_bytes, c.kernel_bytes) + ")");
        xz.push_back(grouped(c.xz_bytes) + " (" + percent(c.xz_bytes, c.kernel_bytes) + ")");
        alone.push_back(grouped(c.lzma_alone_bytes) + " (" + percent(c.lzma_alone_bytes, c.kernel_bytes) + ")");
        // Both sizes become signed before the subtraction, because a packed kernel smaller than
        // the reference would wrap around in unsigned arithmetic. With 1,000 packed bytes against
        // 1,020 and 1,010, best is 1,010 and diff is -10.
        const std::int64_t best = std::int64_t(std::min(c.xz_bytes, c.lzma_alone_bytes));
        const std::int64_t diff = std::int64_t(c.packed_bytes) - best;
        // to_string writes the minus sign itself, so only a positive difference needs a sign
        // added; equal sizes print "0 bytes".
        margin.push_back((diff > 0 ? "+" : "") + std::to_string(diff) + " bytes");
        trial.push_back(grouped(c.best_trial_bytes) + " (-fb" + std::to_string(c.best_trial_fast_bytes) + ")");
    }
    for (auto* row : {&kernel, &packed, &xz, &alone, &margin, &trial}) {
        table.add(*row);
    }
    table.print(out);
    for (const auto& run : runs) {
        out << "  payload " << run.payload->name << ": " << run.payload->recipe << '\n';
    }
    // The xz command is printed once, from the first run, while the lzma_alone command is printed
    // for each payload.
    out << "  xz: " << runs.front().compression.xz_command << '\n';
    for (const auto& run : runs) {
        out << "  lzma_alone (payload " << run.payload->name << "): " << run.compression.lzma_alone_command << '\n';
    }
}

void print_worst_case(const WorstCaseRun& worst, std::ostream& out)
{
    // The kernel must not be empty, as its size divides the instruction counts below.
    const std::uint64_t kernel = worst.payload->kernel.size();
    const double per_byte = double(worst.boot.instructions) / double(kernel);
    out << "\nWorst case per byte, for board-sim's default budget: payload " << worst.payload->name << ", "
        << worst.payload->recipe << "\n";
    Table table({"boot under the default budget", "figure"});
    table.add({"payload (pack-kernel)", grouped(worst.packed_bytes) + " bytes"});
    table.add({"whole boot, instructions", grouped(worst.boot.instructions)});
    table.add({"whole boot per decoded byte", fixed(per_byte, 3)});
    table.add({"  of which decoding", fixed(double(worst.boot.phases[Phase::decoding]) / double(kernel), 3)});
    // Scales the measured rate up to the region's limit, dropping any fraction: 60 instructions a
    // byte over 1,000,000 bytes would give 60,000,000.
    table.add({"at that rate, the largest kernel (" + grouped(KERNEL_REGION_LIMIT) + " bytes)",
               grouped(std::uint64_t(per_byte * KERNEL_REGION_LIMIT))});
    // The last figure is the budget divided by what this boot used, so 1.50 means that half as
    // many instructions again were available.
    table.add({"default budget (" + std::to_string(sim::worst_boot_instructions_per_byte) + " a byte, and half again)",
               grouped(sim::default_budget) + " (" + fixed(double(sim::default_budget) / double(worst.boot.instructions), 2) +
                   " x this boot)"});
    table.add({"board time, cache model on", fixed(worst.boot.seconds, 1) + " s"});
    table.print(out);
}

void print_variants(const std::vector<VariantRun>& variants, std::uint64_t kernel_bytes, std::ostream& out)
{
    Table table({"LOADER_OPT", "DECODER_OPT", ".text", "decoder code", "decoding instr/byte", "decoding",
                 "rest of boot", "whole boot"});
    for (const auto& v : variants) {
        // The decoding count must be part of the boot's total, since the "rest of boot" column is
        // the unsigned difference of the two.
        const std::uint64_t decoding = v.boot.phases[Phase::decoding];
        table.add({v.options.loader, v.options.decoder, grouped(v.image.code_bytes),
                   grouped(v.image.decoder_code_bytes), per(decoding, kernel_bytes, 3), grouped(decoding),
                   grouped(v.boot.instructions - decoding), grouped(v.boot.instructions)});
    }
    table.print(out);
}

}  // namespace

void print_report(const BenchResults& results, std::ostream& out)
{
    // The number of busy reads comes from a default-constructed BoardConfig, so the sentence
    // follows a change of that default.
    out << "Loader benchmark: instruction counts from the simulated board (they repeat exactly),\n"
           "each boot entered at the image file's address and stopped at the kernel's first instruction.\n"
           "Console figures include the UART polls (the board shows the line busy for "
        << sim::BoardConfig{}.uart_busy_reads << " reads after each byte).\n\n";
    print_phases(results.runs, out);

    // The section sizes are those of the first run's image; the other runs' images are not
    // consulted.
    const LinkedImage& image = results.runs.front().image;
    out << "\nLoader size (" << results.loader_object.string() << ", LOADER_OPT " << results.built.loader
        << ", DECODER_OPT " << results.built.decoder << ")\n";
    Table sizes({"section", "bytes"});
    sizes.add({"code (.text)", grouped(image.code_bytes)});
    sizes.add({"  of which decoder and adapter", grouped(image.decoder_code_bytes)});
    sizes.add({"read-only data (.rodata)", grouped(image.rodata_bytes)});
    sizes.print(out);

    // print_compression starts directly with its table, so the blank line before it is written
    // here; print_worst_case brings its own.
    out << '\n';
    print_compression(results.runs, out);

    print_worst_case(results.worst, out);

    // The uncached boot is of the large payload, so its partner must be the last run; only then do
    // the two rows differ by the cache model alone.
    const BootFigures& cached = results.runs.back().boot;
    const BootFigures& uncached = results.uncached;
    out << "\nBoard speed (payload B, " << grouped(cached.instructions) << " instructions)\n";
    Table speed({"cache model", "seconds", "instructions per second"});
    // Simulated speed is instructions over seconds, so both boots need a time above zero:
    // 50,000,000 in 0.5 s gives 100,000,000 per second.
    speed.add({"on", fixed(cached.seconds, 2), grouped(std::uint64_t(double(cached.instructions) / cached.seconds))});
    speed.add(
        {"off", fixed(uncached.seconds, 2), grouped(std::uint64_t(double(uncached.instructions) / uncached.seconds))});
    speed.print(out);

    // The variants were booted with the first payload, so its kernel size is the right divisor for
    // their instructions per byte.
    const PayloadRun& small = results.runs.front();
    out << "\nCompiler options, payload " << small.payload->name << " (" << grouped(small.payload->kernel.size())
        << " bytes); build's own: LOADER_OPT " << results.built.loader << ", DECODER_OPT " << results.built.decoder
        << "\n";
    print_variants(results.variants, small.payload->kernel.size(), out);
}

}  // namespace bench
