// The JSON report scripts read: names, numbers as numbers, the console one
// code point per byte, and the cache trace summarised per operation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/sim/sim_fixtures.h"

namespace {

TEST(ReportJson, HoldsTheRunAsNumbersAndNames) {
  const auto r = simtest::run_fixture("copy_clean");
  const auto j = sim::to_json(r);
  EXPECT_EQ(j["outcome"], "halt");
  EXPECT_EQ(j["pc"], r.pc);
  EXPECT_EQ(j["instructions"], r.instructions);
  // This run halts without entering a kernel. The key is still present, holding null.
  EXPECT_TRUE(j["kernel_entry"].is_null());
  EXPECT_EQ(j["violations"], nlohmann::json::array());
  EXPECT_EQ(j["firmware_entry"]["a0"], 0xA0A0A0A0u);
  EXPECT_EQ(j["firmware_entry"]["sp"], sim::firmware_seed(29));
  EXPECT_EQ(j["firmware_entry"]["status"], 0x00400004u);
  EXPECT_EQ(j["firmware_entry"].size(), 34u);  // 32 registers, status, pc
  // Braced pairs that start with a string become JSON objects, so this is an array of two objects.
  // Each stands for two operations, 0x20 bytes apart.
  const nlohmann::json ops = {{{"op", 0x15}, {"count", 2}, {"first", 0x80100000u}, {"last", 0x80100020u}},
                              {{"op", 0x10}, {"count", 2}, {"first", 0x80100000u}, {"last", 0x80100020u}}};
  EXPECT_EQ(j["cache_ops"], ops);
  ASSERT_EQ(j["syncs"].size(), 2u);
  // The first sync follows all four cache operations, 2 + 2 in the summary above.
  EXPECT_EQ(j["syncs"][0]["after_cache_ops"], 4);
  EXPECT_EQ(j["syncs"][0]["pc"], simtest::symbol(simtest::fixture("copy_clean"), "flush_sync"));
  EXPECT_FALSE(j.contains("function_instructions"));
}

TEST(ReportJson, KernelEntryAndUartStores) {
  sim::BoardConfig cfg;
  cfg.stop_at_kernel = true;
  const auto j = sim::to_json(simtest::run_fixture("kernel_uart_not_drained", cfg));
  EXPECT_EQ(j["outcome"], "kernel");
  EXPECT_EQ(j["kernel_entry"]["t9"], 0x80001000u);
  EXPECT_EQ(j["kernel_entry"]["gp"], sim::firmware_seed(28));
  EXPECT_EQ(j["console"], "*");
  // 0x2A is the "*" seen on the console. No status read follows the store, so both counts are 0.
  const nlohmann::json store = {{"value", 0x2A}, {"busy_reads_after", 0}, {"idle_reads_after", 0}};
  EXPECT_EQ(j["uart"]["stores"], nlohmann::json::array({store}));
  EXPECT_EQ(j["violations"].size(), 1u);
}

TEST(ReportJson, ConsoleBytesAreCodePoints) {
  sim::Report r;
  // The length is explicit because the zero byte would otherwise end the string after three
  // characters.
  r.console = std::string("a\n\r\x00\x80\xFF", 6);
  const auto j = sim::to_json(r);
  // Bytes from 0x80 up take two bytes in UTF-8: 0x80 becomes C2 80 and 0xFF becomes C3 BF, so 6
  // bytes grow to 8.
  EXPECT_EQ(j["console"].get<std::string>(), std::string("a\n\r\x00\xC2\x80\xC3\xBF", 8));
  // dump throws on invalid UTF-8, so raw console bytes could not make this round trip.
  EXPECT_EQ(nlohmann::json::parse(j.dump())["console"], j["console"]);
}

}  // namespace
