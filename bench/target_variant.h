// Target builds of the loader with other compiler options, each in its own
// build folder under the benchmark's, so that the figures of one option set
// can be set beside another's on the same payload.
#pragma once

#include "bench/image_link.h"

#include <filesystem>
#include <string>

namespace bench {

struct CompilerOptions {
    std::string loader;   // LOADER_OPT: every loader source but the SDK's decoder
    std::string decoder;  // DECODER_OPT: LzmaDec.c
};

// Value of KEY in a CMakeCache.txt, or FALLBACK when it is not there.
std::string cmake_cache_value(const std::filesystem::path& cache, const std::string& key, const std::string& fallback);

// A file name for OPTIONS: "loader_Os-decoder_O2".
std::string variant_name(const CompilerOptions& options);

// Configures (once) and builds the loader's relocatable object with OPTIONS;
// returns the path of its loader.o.
std::filesystem::path build_loader(const Tools& tools, const CompilerOptions& options);

}  // namespace bench
