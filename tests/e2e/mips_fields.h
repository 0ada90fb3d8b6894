// The MIPS32r2 encodings the machine-code tests look for, decoded from the
// instruction word (not from objdump's text, whose register names vary).
#pragma once

#include <cstdint>
#include <optional>

namespace e2e::mips {

inline std::uint32_t opcode(std::uint32_t w) { return w >> 26; }
inline unsigned rs(std::uint32_t w) { return (w >> 21) & 31; }
inline unsigned rt(std::uint32_t w) { return (w >> 16) & 31; }
inline unsigned rd(std::uint32_t w) { return (w >> 11) & 31; }
inline std::uint32_t funct(std::uint32_t w) { return w & 63; }
inline std::uint32_t immediate(std::uint32_t w) { return w & 0xFFFF; }
inline std::int32_t offset(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFF); }

constexpr unsigned zero = 0, ra = 31;

// Coprocessor 0: mfc0/mtc0 (rs 0/4), mfhc0/mthc0 (2/6), di/ei (11), and the
// CO group (TLB, eret, deret, wait). Anything there but the two reads counts
// as a write: each of the others changes CP0 or processor state.
inline bool is_cp0(std::uint32_t w) { return opcode(w) == 0x10; }
inline bool is_mfc0(std::uint32_t w) { return is_cp0(w) && rs(w) == 0; }
inline bool is_mtc0(std::uint32_t w) { return is_cp0(w) && rs(w) == 4; }
inline bool is_cp0_write(std::uint32_t w) { return is_cp0(w) && rs(w) != 0 && rs(w) != 2; }
inline unsigned cp0_select(std::uint32_t w) { return w & 7; }

inline bool is_ehb(std::uint32_t w) { return w == 0x000000C0; }
// jr.hb and jalr.hb clear hazards as ehb does.
inline bool is_hazard_jump(std::uint32_t w) { return opcode(w) == 0 && (funct(w) == 8 || funct(w) == 9) && (w & 0x400); }
inline bool is_sync(std::uint32_t w) { return (w & 0xFFFFF83Fu) == 0x0000000Fu; }
inline bool is_synci(std::uint32_t w) { return opcode(w) == 1 && rt(w) == 0x1F; }
inline bool is_cache(std::uint32_t w) { return opcode(w) == 0x2F; }
inline std::uint32_t cache_op(std::uint32_t w) { return rt(w); }

// A call: every jump or branch that writes a return address.
inline bool is_call(std::uint32_t w)
{
    const std::uint32_t op = opcode(w);
    return op == 3 || op == 0x1D                                  // jal, jalx
           || (op == 0 && funct(w) == 9)                          // jalr, jalr.hb
           || (op == 1 && rt(w) >= 0x10 && rt(w) <= 0x13);        // bltzal, bgezal (bal), -likely
}

inline bool is_register_jump(std::uint32_t w) { return opcode(w) == 0 && funct(w) == 8; }  // jr, jr.hb

// Where a PC-relative branch or a j at pc goes; none for anything else.
inline std::optional<std::uint32_t> branch_target(std::uint32_t w, std::uint32_t pc)
{
    const std::uint32_t op = opcode(w);
    const std::uint32_t relative = pc + 4 + (static_cast<std::uint32_t>(offset(w)) << 2);
    if (op == 2) {
        return ((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2);
    }
    if ((op >= 4 && op <= 7) || (op >= 0x14 && op <= 0x17) || (op == 1 && rt(w) <= 3)) {
        return relative;
    }
    return std::nullopt;
}

}  // namespace e2e::mips
