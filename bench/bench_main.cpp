// loader-bench [--build DIR] [--variant LOADER_OPT DECODER_OPT]...
//
// Boots images built around two payloads of real MIPS code on the simulated
// board and prints where the instructions go, the loader's size, the
// payload's size beside the reference encoders, the board's own speed, and
// the same figures for other compiler options of the target build (--variant
// replaces the default list). Progress goes to stderr, the tables to stdout.
// Nothing here judges a figure: the benchmark reports, the reader decides.
#include "bench/boot_run.h"
#include "bench/compression.h"
#include "bench/image_link.h"
#include "bench/payloads.h"
#include "bench/report.h"
#include "bench/target_variant.h"

#include <cstring>
#include <exception>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench;

// Option sets compared on payload A.
const std::vector<CompilerOptions> default_variants = {
    {"-O2", "-O2"}, {"-Os", "-Os"}, {"-O2", "-Os"}, {"-Os", "-O2"}, {"-O1", "-O1"}, {"-O2", "-O3"}, {"-O3", "-O3"},
};

// The flush matters because the steps between two messages can take long.
void progress(const std::string& what)
{
    std::cerr << "loader-bench: " << what << std::endl;
}

// Turns a boot's problem text into an exception, which main prints before returning 1. One unclean
// boot therefore ends the whole benchmark, and its figures never reach the tables.
void require_clean(const BootFigures& boot, const std::string& what)
{
    if (!boot.problem.empty()) {
        throw std::runtime_error(what + ": " + boot.problem);
    }
}

// Works in a fixed order: make the payloads, compress them, boot A and B, boot B uncached, boot C,
// then boot A once per option set. Later steps reuse earlier results, so the order can't be
// changed freely: the variants need A's packed file and the uncached boot needs B's linked image.
int bench_main(const fs::path& build_dir, const std::vector<CompilerOptions>& option_variants)
{
    Tools tools;
    tools.source_dir = SOURCE_DIR;
    // Made absolute because these paths go into shell commands, where a relative one would depend
    // on the directory the tool works in.
    tools.build_dir = fs::absolute(build_dir);
    tools.bench_dir = tools.build_dir / "bench";
    const fs::path loader_object = tools.build_dir / "target" / "loader.o";
    // Tested before the payloads are made, so that a missing build is reported at once and not
    // after that work.
    if (!fs::exists(loader_object) || !fs::exists(tools.bin("pack-kernel"))) {
        throw std::runtime_error("no loader.o or pack-kernel under " + tools.build_dir.string() +
                                 ": run `make build` first");
    }
    const fs::path target_cache = tools.build_dir / "target" / "CMakeCache.txt";
    // The options the existing loader.o was built with. The variant loop compares against them to
    // avoid building the same object twice.
    const CompilerOptions built{cmake_cache_value(target_cache, "LOADER_OPT", "?"),
                                cmake_cache_value(target_cache, "DECODER_OPT", "?")};

    progress("making the payloads");
    const fs::path payload_dir = tools.bench_dir / "payloads";
    const Payload small = small_payload(payload_dir);
    const Payload large = large_payload(payload_dir, small);
    const Payload random = incompressible_payload(payload_dir);

    progress("compressing them with pack-kernel, xz and lzma_alone");
    // The tasks refer to the payloads, which are declared earlier and so outlive the futures. If
    // something below throws, each future still waits for its task in its destructor before the
    // payloads go away.
    auto small_compressed = std::async(std::launch::async, [&] { return compress(tools, small); });
    auto large_compressed = std::async(std::launch::async, [&] { return compress(tools, large); });
    auto random_packed = std::async(std::launch::async, [&] { return pack(tools, random); });
    BenchResults results;
    results.loader_object = loader_object;
    results.built = built;
    // A goes first and B last; runs.front() and runs.back() below count on that. The entries hold
    // pointers to the payloads, which must stay alive until the report is printed.
    results.runs = {{&small, small_compressed.get(), {}, {}}, {&large, large_compressed.get(), {}, {}}};
    std::vector<PayloadRun>& runs = results.runs;

    for (auto& run : runs) {
        progress("booting payload " + run.payload->name);
        // Each payload gets its own output directory, because link_image uses the same file names
        // every time.
        run.image =
            link_image(tools, loader_object, run.compression.packed, tools.bench_dir / ("image-" + run.payload->name));
        run.boot = boot_image(run.image, run.payload->kernel, true);
        require_clean(run.boot, "payload " + run.payload->name);
    }
    progress("booting payload B again without the cache model");
    // Takes B's linked image from the loop above, so the two boots differ only in the cache model.
    results.uncached = boot_image(runs.back().image, large.kernel, false);
    require_clean(results.uncached, "payload B without the cache model");

    // Under the board's default budget, as board-sim runs it: a boot that
    // ran out of it would not be clean.
    progress("booting payload C, the worst case per byte (about a minute)");
    // C's packing was started along with the others and is waited for only here; an error in that
    // task is rethrown at this point.
    const fs::path random_payload = random_packed.get();
    // C gets only its packed size, with no comparison against xz and lzma_alone.
    results.worst = {&random, fs::file_size(random_payload), {}, {}};
    results.worst.image = link_image(tools, loader_object, random_payload, tools.bench_dir / "image-C");
    results.worst.boot = boot_image(results.worst.image, random.kernel, true);
    require_clean(results.worst.boot, "payload C");

    for (const CompilerOptions& options : option_variants) {
        progress("target build with LOADER_OPT=" + options.loader + " DECODER_OPT=" + options.decoder);
        // With loader.o built as -O2 and -O2, for example, the pair {-O2, -O2} links that object
        // as it is, while {-O2, -Os} goes through build_loader.
        const bool same = options.loader == built.loader && options.decoder == built.decoder;
        const fs::path object = same ? loader_object : build_loader(tools, options);
        VariantRun v{options, {}, {}};
        // Every variant is linked around A's packed file, so differences between variants come
        // from the loader object alone.
        v.image = link_image(tools, object, runs.front().compression.packed,
                             tools.bench_dir / ("image-A-" + variant_name(options)));
        v.boot = boot_image(v.image, small.kernel, true);
        require_clean(v.boot, "LOADER_OPT=" + options.loader + " DECODER_OPT=" + options.decoder);
        results.variants.push_back(std::move(v));
    }

    // Reached only after every boot has passed require_clean.
    print_report(results, std::cout);
    return 0;
}

}  // namespace

// Returns 0 after a report, 1 when a step threw and 2 for a bad command line.
int main(int argc, char** argv)
{
    fs::path build_dir = "build";
    std::vector<CompilerOptions> variants;
    for (int i = 1; i < argc; ++i) {
        // An option without its value fails this test and ends in the usage message. With
        // `--variant -O2` alone, i is 1 and argc is 3, so 1 + 2 < 3 is false.
        if (std::strcmp(argv[i], "--build") == 0 && i + 1 < argc) {
            build_dir = argv[++i];
        } else if (std::strcmp(argv[i], "--variant") == 0 && i + 2 < argc) {
            variants.push_back({argv[i + 1], argv[i + 2]});
            // Skips the two values, and the loop's own increment then moves past the option.
            // Values are never tested as options, so they may begin with a dash.
            i += 2;
        } else {
            std::cerr << "usage: loader-bench [--build DIR] [--variant LOADER_OPT DECODER_OPT]...\n";
            return 2;
        }
    }
    try {
        return bench_main(build_dir, variants.empty() ? default_variants : variants);
    } catch (const std::exception& e) {
        std::cerr << "loader-bench: " << e.what() << '\n';
        return 1;
    }
}
