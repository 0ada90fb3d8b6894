// The benchmark's tables, from the figures of one run.
#pragma once

#include "bench/boot_run.h"
#include "bench/compression.h"
#include "bench/image_link.h"
#include "bench/payloads.h"
#include "bench/target_variant.h"

#include <filesystem>
#include <ostream>
#include <vector>

namespace bench {

struct PayloadRun {
    const Payload* payload;
    CompressionFigures compression;
    LinkedImage image;
    BootFigures boot;  // with the cache model
};

struct VariantRun {
    CompilerOptions options;
    LinkedImage image;  // around the first payload
    BootFigures boot;
};

// The boot board-sim's default budget is made from, under that budget.
struct WorstCaseRun {
    const Payload* payload;
    std::uint64_t packed_bytes = 0;
    LinkedImage image;
    BootFigures boot;
};

struct BenchResults {
    std::filesystem::path loader_object;  // the build's own loader
    CompilerOptions built;                // and its options
    std::vector<PayloadRun> runs;         // the small payload first, the large one last
    BootFigures uncached;                 // the large payload again, without the cache model
    WorstCaseRun worst;
    std::vector<VariantRun> variants;
};

void print_report(const BenchResults& results, std::ostream& out);

}  // namespace bench
