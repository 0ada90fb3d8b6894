/*
 * Builds the loader with a given pair of option strings and returns the path of the object. The
 * options determine the folder name, so each set keeps its own CMake build tree, which is
 * configured on first use and merely brought up to date on later calls.
 */
#include "bench/target_variant.h"

#include "bench/command.h"

#include <fstream>

namespace bench {

namespace fs = std::filesystem;

namespace {

// A folder name for an option set: "-O2 -fno-inline" gives "O2_fno-inline".
std::string slug(const std::string& options)
{
    std::string out;
    for (char c : options) {
        // A dash is dropped at the start of an option and kept inside it, and "=" becomes a dash:
        // "-O2 -falign-loops=8" gives "O2_falign-loops-8".
        if (c == ' ' || c == ';') {
            out += '_';
        } else if (c != '-' || (!out.empty() && out.back() != '_')) {
            out += c == '=' ? '-' : c;
        }
    }
    return out;
}

// CMake takes a list, separated by ';'.
std::string cmake_list(const std::string& options)
{
    std::string out = options;
    for (char& c : out) {
        if (c == ' ') {
            c = ';';
        }
    }
    return out;
}

}  // namespace

std::string cmake_cache_value(const fs::path& cache, const std::string& key, const std::string& fallback)
{
    std::ifstream in(cache);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        const auto equals = line.find('=');
        // The key must be the whole text before the colon: for LZMA_SDK_DIR, the line
        // "LZMA_SDK_DIR:PATH=/x" gives "/x".
        if (colon != std::string::npos && equals != std::string::npos && colon < equals &&
            line.compare(0, colon, key) == 0 && colon == key.size()) {
            return line.substr(equals + 1);
        }
    }
    return fallback;
}

std::string variant_name(const CompilerOptions& options)
{
    return "loader_" + slug(options.loader) + "-decoder_" + slug(options.decoder);
}

fs::path build_loader(const Tools& tools, const CompilerOptions& options)
{
    const fs::path dir = tools.bench_dir / ("target-" + variant_name(options));
    // An existing build.ninja skips the configuration, so a later change of the SDK path does not
    // reach this folder.
    if (!fs::exists(dir / "build.ninja")) {
        const std::string sdk =
            cmake_cache_value(tools.build_dir / "CMakeCache.txt", "LZMA_SDK_DIR", "/usr/include/lzma");
        run_checked(
            "cmake -S " + quote((tools.source_dir / "target").string()) + " -B " + quote(dir.string()) +
            " -G Ninja -DCMAKE_TOOLCHAIN_FILE=" + quote((tools.source_dir / "cmake" / "mipsel-bare.cmake").string()) +
            " -DCMAKE_BUILD_TYPE= -DLZMA_SDK_DIR=" + quote(sdk) + " " +
            quote("-DLOADER_OPT=" + cmake_list(options.loader)) + " " +
            quote("-DDECODER_OPT=" + cmake_list(options.decoder)));
    }
    // Runs on every call, so that changed loader sources are picked up.
    run_checked("cmake --build " + quote(dir.string()) + " --target loader_relocatable");
    return dir / "loader.o";
}

}  // namespace bench
