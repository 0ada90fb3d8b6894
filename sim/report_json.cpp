// The report as JSON, for scripts: numbers as JSON numbers, the console as a
// string with one code point per byte sent.
#include <nlohmann/json.hpp>

#include "sim/board.h"

namespace sim {

namespace {

// Register names become the keys, so the 32 general registers sit in one flat object beside status
// and pc.
nlohmann::json registers_json(const Registers& r) {
  nlohmann::json j;
  for (unsigned i = 0; i < 32; ++i) j[register_name(i)] = r.gpr[i];
  j["status"] = r.status;
  j["pc"] = r.pc;
  return j;
}

// A JSON string must be valid UTF-8, and nlohmann throws when it serialises one that is not, so
// raw console bytes cannot go in as they are. Bytes below 0x80 pass unchanged. The others become
// two bytes: 0xFF gives 0xC0 | 3 = 0xC3, then 0x80 | 0x3F = 0xBF, which is U+00FF.
std::string latin1_to_utf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

nlohmann::json to_json(const Report& r) {
  nlohmann::json j;
  j["outcome"] = outcome_name(r.outcome);
  j["pc"] = r.pc;
  j["detail"] = r.detail;
  j["console"] = latin1_to_utf8(r.console);
  j["violations"] = r.violations;
  j["firmware_entry"] = registers_json(r.firmware_entry);
  // Stays in the object as null when the run recorded no kernel entry, so a script finds the key
  // either way.
  j["kernel_entry"] = r.kernel_entry ? registers_json(*r.kernel_entry) : nlohmann::json(nullptr);

  // One entry per operation code, in order of first use.
  struct Op {
    uint32_t op;
    uint64_t count;
    uint32_t first, last;
  };
  std::vector<Op> ops;
  // Maps an operation code to its position in ops. A position, unlike a pointer, stays good when
  // the vector grows.
  std::map<uint32_t, size_t> index;
  // Made an array explicitly: a default json value would print as null, not [], when there are no
  // syncs.
  nlohmann::json syncs = nlohmann::json::array();
  uint64_t cache_ops = 0;
  for (const auto& e : r.cache_trace) {
    if (e.kind == CacheEvent::sync) {
      syncs.push_back({{"pc", e.pc}, {"stype", e.op}, {"after_cache_ops", cache_ops}});
      continue;
    }
    ++cache_ops;
    const uint32_t line = e.address & ~31u;
    // ops.size() is read before the push, so it is the position the new entry will take. A known
    // code keeps its old position.
    auto [it, fresh] = index.try_emplace(e.op, ops.size());
    if (fresh) ops.push_back({e.op, 0, line, line});
    ops[it->second].count++;
    // The last line in time, not the highest address.
    ops[it->second].last = line;
  }
  nlohmann::json ops_json = nlohmann::json::array();
  for (const auto& o : ops)
    ops_json.push_back({{"op", o.op}, {"count", o.count}, {"first", o.first}, {"last", o.last}});
  j["cache_ops"] = ops_json;
  j["syncs"] = syncs;
  j["instructions"] = r.instructions;
  j["min_sp"] = r.min_sp;
  if (!r.function_instructions.empty()) j["function_instructions"] = r.function_instructions;

  nlohmann::json stores = nlohmann::json::array();
  for (const auto& s : r.uart_stores)
    stores.push_back({{"value", s.value}, {"busy_reads_after", s.busy_reads_after},
                      {"idle_reads_after", s.idle_reads_after}});
  j["uart"] = {{"stores", stores},
               {"busy_reads_before_first_store", r.uart_busy_reads_before_first_store},
               {"idle_reads_before_first_store", r.uart_idle_reads_before_first_store}};
  return j;
}

}  // namespace sim
