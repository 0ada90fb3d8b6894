// The board's target fixtures (tests/sim/fixtures) and the probe kernel, for
// the tests: where they are, their symbols, and a run in one call.
#pragma once

#include <cstdint>
#include <string>

#include "sim/board.h"

namespace simtest {

std::string fixture(const std::string& name);  // build/target/sim-fixtures/NAME.elf
std::string probe_bin();                        // the sealed probe kernel
std::string probe_elf();                        // its link output, with symbols

// Address of a symbol in an ELF file (throws when it is missing).
uint32_t symbol(const std::string& elf, const std::string& name);

sim::Report run_fixture(const std::string& name, sim::BoardConfig cfg = {});

// True when some violation contains every one of the given texts.
bool has_violation(const sim::Report& r, const std::string& text, const std::string& also = "");

}  // namespace simtest
