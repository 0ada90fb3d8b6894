// The linked loader's machine code, read where the board cannot look: the
// emulator keeps no Count or Compare and has no hazards, so the order of the
// start-up's CP0 writes and barriers, where cache operations and barriers may
// stand at all, and that the number formatter calls nothing are checked on
// the instructions themselves.
#include "tests/e2e/boot_fixture.h"
#include "tests/e2e/mips_fields.h"
#include "tests/lzma/stream_writer.h"
#include "tests/support/disassembly.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {
namespace {

using testsupport::Function;
using testsupport::Instruction;

const std::vector<Function>& loader_code()
{
    static testsupport::TempDir dir("machine-code");
    static const std::vector<Function> code = [] {
        lzmatest::StreamWriter w(1, 2, 2);
        w.literal(1);
        const auto image = testsupport::link_image(dir.path(), payload(0x6D, 1, w.finish()),
                                                   {testsupport::target_object("loader")});
        return testsupport::disassemble(image.sym_elf);
    }();
    return code;
}

const Function& function(const std::string& name)
{
    for (const auto& f : loader_code()) {
        if (f.name == name) return f;
    }
    throw std::runtime_error("no function " + name + " in the loader");
}

std::string hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

std::string cp0_name(std::uint32_t w)
{
    std::string name;
    switch (mips::rd(w)) {
        case 9: name = "Count"; break;
        case 11: name = "Compare"; break;
        case 12: name = "Status"; break;
        case 13: name = "Cause"; break;
        case 18: name = "WatchLo"; break;
        case 19: name = "WatchHi"; break;
        default: name = "CP0 register " + std::to_string(mips::rd(w));
    }
    return mips::cp0_select(w) == 0 ? name : name + " select " + std::to_string(mips::cp0_select(w));
}

// What the start-up's straight-line code holds in a register: a constant, or
// Status as read, followed by the bitwise steps applied to it.
struct Value {
    enum Kind { unknown, constant, status } kind = unknown;
    std::uint32_t bits = 0;
    std::string steps;

    std::string text() const { return kind == constant ? hex(bits) : kind == status ? "Status" + steps : "?"; }
};

Value bitwise(const char* op, const Value& a, const Value& b)
{
    auto apply = [&](std::uint32_t x, std::uint32_t y) {
        return op[0] == 'o' ? x | y : op[0] == 'x' ? x ^ y : x & y;
    };
    if (a.kind == Value::constant && b.kind == Value::constant) return {Value::constant, apply(a.bits, b.bits), ""};
    const Value& s = a.kind == Value::status ? a : b;
    const Value& c = a.kind == Value::status ? b : a;
    if (s.kind != Value::status || c.kind != Value::constant) return {};
    const bool identity = op[0] == 'a' ? c.bits == 0xFFFFFFFF : c.bits == 0;
    return identity ? s : Value{Value::status, 0, s.steps + " " + op + " " + hex(c.bits)};
}

// The start-up's own CP0 and barrier instructions, in order, in the words of
// its table, with the values that the writes store.
std::vector<std::string> startup_cp0_steps()
{
    std::array<Value, 32> regs{};
    auto reg = [&](unsigned r) { return r == mips::zero ? Value{Value::constant, 0, ""} : regs[r]; };
    auto set = [&](unsigned r, const Value& v) {
        if (r != mips::zero) regs[r] = v;
    };
    std::vector<std::string> steps;
    for (const Instruction& i : function("startup").code) {
        const std::uint32_t w = i.word;
        const Value imm{Value::constant, mips::immediate(w), ""};
        if (mips::is_mtc0(w)) {
            steps.push_back("write " + cp0_name(w) + " = " + reg(mips::rt(w)).text());
        } else if (mips::is_mfc0(w)) {
            steps.push_back("read " + cp0_name(w));
            set(mips::rt(w), mips::rd(w) == 12 && mips::cp0_select(w) == 0 ? Value{Value::status, 0, ""} : Value{});
        } else if (mips::is_ehb(w)) {
            steps.push_back("ehb");
        } else if (mips::is_cp0(w) || mips::is_cache(w) || mips::is_sync(w) || mips::is_synci(w) ||
                   mips::is_hazard_jump(w)) {
            steps.push_back(i.text);
        } else if (w == 0) {
            // nop
        } else if (mips::opcode(w) == 0x0F) {
            set(mips::rt(w), {Value::constant, mips::immediate(w) << 16, ""});  // lui
        } else if (mips::opcode(w) >= 0x0C && mips::opcode(w) <= 0x0E) {
            const char* op = mips::opcode(w) == 0x0C ? "and" : mips::opcode(w) == 0x0D ? "or" : "xor";
            set(mips::rt(w), bitwise(op, reg(mips::rs(w)), imm));
        } else if (mips::opcode(w) == 0 && mips::funct(w) >= 0x24 && mips::funct(w) <= 0x26) {
            const char* op = mips::funct(w) == 0x24 ? "and" : mips::funct(w) == 0x25 ? "or" : "xor";
            set(mips::rd(w), bitwise(op, reg(mips::rs(w)), reg(mips::rt(w))));
        } else {
            regs.fill({});  // anything else may have written any register
        }
    }
    return steps;
}

TEST(MachineCode, StartupWritesCp0InTheTableOrder)
{
    const std::vector<std::string> table = {
        "write WatchLo = 0x0",
        "write WatchHi = 0x0",
        "write Cause = 0x0",
        "read Status",
        "write Status = Status or 0x1000001f xor 0x1f",  // CU0 set, KSU/ERL/EXL/IE clear
        "ehb",
        "write Count = 0x0",
        "write Compare = 0x0",
        "ehb",
    };
    EXPECT_EQ(startup_cp0_steps(), table);
}

// Everything of the loader that changes CP0 state or orders caches and
// memory: CP0 writes, hazard barriers, cache operations, sync and synci.
bool orders_or_writes_cp0(std::uint32_t w)
{
    return mips::is_cp0_write(w) || mips::is_ehb(w) || mips::is_hazard_jump(w) || mips::is_cache(w) ||
           mips::is_sync(w) || mips::is_synci(w);
}

// A data line written back and the instruction line invalidated, at one address.
void expect_line_pair(const Instruction& d, const Instruction& i, const std::string& where)
{
    SCOPED_TRACE(where + ": " + d.text + " / " + i.text);
    ASSERT_TRUE(mips::is_cache(d.word) && mips::is_cache(i.word));
    EXPECT_EQ(mips::cache_op(d.word), 0x15u);
    EXPECT_EQ(mips::cache_op(i.word), 0x10u);
    EXPECT_EQ(mips::rs(d.word), mips::rs(i.word));
    EXPECT_EQ(mips::offset(d.word), 0);
    EXPECT_EQ(mips::offset(i.word), 0);
}

// Outside the processor-state steps only the start-up's cache loop with its
// one sync and the kernel flush's two cache operations may stand.
TEST(MachineCode, CacheOperationsAndBarriersOnlyWhereTheyBelong)
{
    bool saw_loop = false, saw_flush = false;
    for (const Function& f : loader_code()) {
        if (f.name == "startup") continue;  // the table, above
        std::vector<Instruction> found;
        for (const Instruction& i : f.code) {
            if (orders_or_writes_cp0(i.word)) found.push_back(i);
        }
        if (f.name == "cache_maintenance") {
            saw_loop = true;
            ASSERT_EQ(found.size(), 3u);
            expect_line_pair(found[0], found[1], f.name);
            EXPECT_TRUE(mips::is_sync(found[2].word) && (found[2].word >> 6 & 31) == 0) << found[2].text;
        } else if (f.name == "flush_kernel_region") {
            saw_flush = true;
            ASSERT_EQ(found.size(), 2u);
            expect_line_pair(found[0], found[1], f.name);
        } else {
            for (const auto& i : found) ADD_FAILURE() << f.name << " at " << hex(i.address) << ": " << i.text;
        }
    }
    EXPECT_TRUE(saw_loop);
    EXPECT_TRUE(saw_flush);
}

// Every instruction of F that leaves it: a call, a jump through a register
// other than the return, a branch or jump to outside its own code.
std::vector<std::string> ways_out(const Function& f)
{
    std::vector<std::string> out;
    if (f.code.empty()) return out;
    const std::uint32_t begin = f.code.front().address, end = f.code.back().address + 4;
    for (const Instruction& i : f.code) {
        const auto target = mips::branch_target(i.word, i.address);
        if (mips::is_call(i.word) || (mips::is_register_jump(i.word) && mips::rs(i.word) != mips::ra) ||
            (target && (*target < begin || *target >= end))) {
            out.push_back(hex(i.address) + ": " + i.text);
        }
    }
    return out;
}

TEST(MachineCode, FormatNumberCallsNoOtherRoutine)
{
    const Function& f = function("format_number");
    ASSERT_FALSE(f.code.empty());
    for (const auto& way : ways_out(f)) ADD_FAILURE() << "format_number leaves itself at " << way;
    // The same reading finds the calls of a routine that has them.
    EXPECT_FALSE(ways_out(function("console_write")).empty());
}

}  // namespace
}  // namespace e2e
