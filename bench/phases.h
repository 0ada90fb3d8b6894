// Where a boot's instructions go: the board counts instructions per symbol of
// the loader's symbol file; this groups those symbols into the phases of a
// boot.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

enum class Phase {
    startup_entry,   // processor state and run-address probe
    startup_copy,    // the word-by-word copy to the link base
    startup_cache,   // write-back and invalidate over the copy
    startup_finish,  // loader variables, stack, jump to boot_main
    header,          // header reading, properties step, size test
    workspace,       // probability table fill and decoder set-up
    decoding,        // the SDK's decoder
    flush,           // kernel-region flush
    console,         // every message's bytes, UART polls included
    sequence,        // boot_main and the boot sequence's own code
    other,           // anything else (named in PhaseCounts::other_symbols)
    count
};

const char* phase_label(Phase phase);

// The phase a symbol's instructions belong to (mangled or plain name).
Phase phase_of(const std::string& symbol);

struct PhaseCounts {
    std::uint64_t instructions[static_cast<int>(Phase::count)] = {};
    std::vector<std::string> other_symbols;  // names that fell into Phase::other

    std::uint64_t operator[](Phase phase) const { return instructions[static_cast<int>(phase)]; }
    std::uint64_t total() const;
};

PhaseCounts group_by_phase(const std::map<std::string, std::uint64_t>& per_symbol);

}  // namespace bench
