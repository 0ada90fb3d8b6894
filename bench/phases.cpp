/*
 * Assigns the board's per-symbol instruction counts to the phases of a boot. A symbol is first
 * reduced to its plain function name, then looked up in a table of exact names, then tested
 * against the SDK decoder's prefixes; what is left goes to the "other" phase. No count is dropped
 * on the way, which lets a caller compare the sum of the phases with the board's own total. A
 * function renamed in the loader needs its table entry renamed as well, or it moves to another
 * phase.
 */
#include "bench/phases.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace bench {

namespace {

// The function's plain name: demangled, without namespaces, parameter list
// or the compiler's clone suffix (".constprop.0", ".isra.0", ...).
std::string plain_name(const std::string& symbol)
{
    // The steps below depend on their order. For example, _ZN6loader13boot_sequenceEv.isra.0 loses
    // its suffix, demangles to loader::boot_sequence(), loses the parameter list and ends as
    // boot_sequence.
    std::string name = symbol;
    // Cut before demangling, because the demangler would otherwise describe the clone suffix in
    // its output. A name that begins with a dot is kept whole.
    if (const auto dot = name.find('.'); dot != std::string::npos && dot != 0) {
        name.erase(dot);
    }
    int status = 0;
    // The demangler returns memory from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                     std::free);
    // Plain C names such as LzmaDec_Init are not mangled; the call then reports an error and the
    // name stays as it is.
    if (status == 0 && demangled) {
        name = demangled.get();
    }
    const std::string anonymous = "(anonymous namespace)::";
    // Has to happen before the cut at the first parenthesis, or "(anonymous namespace)::f()" would
    // be reduced to nothing.
    for (auto at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous)) {
        name.erase(at, anonymous.size());
    }
    if (const auto paren = name.find('('); paren != std::string::npos) {
        name.erase(paren);
    }
    // With the parameters gone, the last "::" belongs to the function itself and not to a
    // parameter's type.
    if (const auto scope = name.rfind("::"); scope != std::string::npos) {
        name.erase(0, scope + 2);
    }
    return name;
}

bool starts_with(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

const char* phase_label(Phase phase)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new phase without a label.
    switch (phase) {
        case Phase::startup_entry:
            return "start-up: processor state, run-address probe";
        case Phase::startup_copy:
            return "start-up copy";
        case Phase::startup_cache:
            return "start-up cache loop";
        case Phase::startup_finish:
            return "start-up: zero variables, stack, jump";
        case Phase::header:
            return "header and properties";
        case Phase::workspace:
            return "workspace fill (and decoder set-up)";
        case Phase::decoding:
            return "decoding";
        case Phase::flush:
            return "kernel-region flush";
        case Phase::console:
            return "console";
        case Phase::sequence:
            return "boot_main and boot sequence";
        case Phase::other:
            return "other";
        case Phase::count:
            break;
    }
    return "?";
}

Phase phase_of(const std::string& symbol)
{
    // Built once, on the first call, and shared by all later ones.
    static const std::map<std::string, Phase> named = {
        {"startup", Phase::startup_entry},
        {"run_address_probe", Phase::startup_entry},
        {"relocation_copy", Phase::startup_copy},
        {"cache_maintenance", Phase::startup_cache},
        {"zero_variables", Phase::startup_finish},
        {"read_payload_header", Phase::header},
        {"payload_next_byte", Phase::header},
        {"lzma_properties_step", Phase::header},
        {"kernel_size_step", Phase::header},
        {"store_in_order", Phase::header},
        // The adapter's own instructions are the table fill but for a few
        // dozen of set-up; the SDK's init functions only clear fields.
        {"lzma_decode", Phase::workspace},
        {"LzmaDec_Init", Phase::workspace},
        {"LzmaDec_InitDicAndState", Phase::workspace},
        {"flush_kernel_region", Phase::flush},
        {"console_printf", Phase::console},
        {"lp_Print", Phase::console},
        {"console_write", Phase::console},
        {"uart_put_byte", Phase::console},
        {"format_number", Phase::console},
        {"number_field_length", Phase::console},
        {"fatal_stop", Phase::console},
        {"is_digit", Phase::console},
        {"uart_register", Phase::console},
        {"uart_register_address", Phase::console},
        {"boot_main", Phase::sequence},
        {"boot_sequence", Phase::sequence},
        {"decompress_kernel", Phase::sequence},
        {"kernel_region", Phase::sequence},
        {"halt_loop", Phase::sequence},
    };
    const std::string name = plain_name(symbol);
    // Exact names go before the prefixes: LzmaDec_Init also begins with "LzmaDec_" and would
    // otherwise count as decoding, not workspace.
    if (const auto it = named.find(name); it != named.end()) {
        return it->second;
    }
    if (starts_with(name, "LzmaDec_") || starts_with(name, "LzmaDecode")) {
        return Phase::decoding;
    }
    return Phase::other;
}

std::uint64_t PhaseCounts::total() const
{
    // Includes the "other" slot, so unrecognised functions don't make the sum fall short.
    std::uint64_t sum = 0;
    for (std::uint64_t n : instructions) {
        sum += n;
    }
    return sum;
}

PhaseCounts group_by_phase(const std::map<std::string, std::uint64_t>& per_symbol)
{
    PhaseCounts counts;
    for (const auto& [symbol, n] : per_symbol) {
        const Phase phase = phase_of(symbol);
        // Adds to the slot because several symbols share a phase, and clones of one function
        // arrive as separate symbols.
        counts.instructions[static_cast<int>(phase)] += n;
        // Symbols that never ran are not listed. The name is kept as the board gave it, not in its
        // plain form.
        if (phase == Phase::other && n != 0) {
            counts.other_symbols.push_back(symbol);
        }
    }
    return counts;
}

}  // namespace bench
