/*
 * Runs one linked image on a fresh simulated board and turns the board's report into figures. One
 * ELF file supplies what is loaded, the other the symbols behind the per-function counts that
 * group_by_phase sorts into phases. The figures are filled in even when the boot went wrong, so a
 * caller must look at the problem text before using them.
 */
#include "bench/boot_run.h"

#include "sim/board.h"

#include <chrono>

namespace bench {

BootFigures boot_image(const LinkedImage& image, const std::vector<std::uint8_t>& kernel, bool cache_model)
{
    sim::BoardConfig config;
    config.cache_model = cache_model;
    config.stop_at_kernel = true;  // the payload is code to measure, not a kernel to run
    config.symbols = image.sym_elf.string();
    config.expect_kernel = kernel;
    sim::Board board(config);
    board.load_elf(image.elf.string());

    // Set-up and ELF loading are done by now and stay out of the measured time.
    const auto start = std::chrono::steady_clock::now();
    const sim::Report report = board.run();
    const auto stop = std::chrono::steady_clock::now();

    BootFigures figures;
    figures.seconds = std::chrono::duration<double>(stop - start).count();
    figures.instructions = report.instructions;
    figures.phases = group_by_phase(report.function_instructions);
    for (const auto& event : report.cache_trace) {
        figures.cache_operations += event.kind == sim::CacheEvent::cache;
    }
    // Only the first failed test is recorded, beginning with whether the kernel was reached at
    // all.
    if (report.outcome != sim::Outcome::kernel || !report.kernel_entry) {
        figures.problem =
            std::string("boot ended with outcome ") + sim::outcome_name(report.outcome) + ": " + report.detail;
    } else if (!report.violations.empty()) {
        figures.problem = "violation: " + report.violations.front();
    } else if (report.console.find("done!") == std::string::npos) {
        figures.problem = "console shows no \"done!\"";
    } else if (figures.phases.total() != report.instructions) {
        figures.problem = "per-symbol counts do not add up to the board's total";
    }
    return figures;
}

}  // namespace bench
