/*
 * Turns names into paths under TARGET_BUILD_DIR, looks up symbols in the ELF files there and runs
 * a fixture on a fresh board. No state is kept between calls.
 */
#include "tests/sim/sim_fixtures.h"

#include <stdexcept>

#include "sim/elf32.h"

namespace simtest {

std::string fixture(const std::string& name) { return std::string(TARGET_BUILD_DIR) + "/sim-fixtures/" + name + ".elf"; }
std::string probe_bin() { return std::string(TARGET_BUILD_DIR) + "/probe.bin"; }
std::string probe_elf() { return std::string(TARGET_BUILD_DIR) + "/probe.elf"; }

uint32_t symbol(const std::string& elf, const std::string& name) {
  // The file is read again on each call, and the first symbol with the name wins.
  for (const auto& s : sim::Elf32(sim::read_binary_file(elf)).symbols())
    if (s.name == name) return s.value;
  throw std::runtime_error(elf + ": no symbol " + name);
}

sim::Report run_fixture(const std::string& name, sim::BoardConfig cfg) {
  sim::Board board(std::move(cfg));
  board.load_elf(fixture(name));
  return board.run();
}

bool has_violation(const sim::Report& r, const std::string& text, const std::string& also) {
  // Both texts must occur in the same violation; one in each of two does not count.
  for (const auto& v : r.violations)
    if (v.find(text) != std::string::npos && v.find(also) != std::string::npos) return true;
  return false;
}

}  // namespace simtest
