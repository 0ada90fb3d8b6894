// The few MIPS32 instruction encodings the board must recognise in code.
#pragma once

#include <cstdint>

namespace sim::insn {

inline bool is_cache(uint32_t w) { return (w >> 26) == 0x2F; }
inline uint32_t cache_op(uint32_t w) { return (w >> 16) & 31; }
inline unsigned cache_base(uint32_t w) { return (w >> 21) & 31; }
inline int32_t cache_offset(uint32_t w) { return int16_t(w & 0xFFFF); }

// sync stype: SPECIAL, function 0x0F, bits 25..11 zero, stype in bits 10..6.
inline bool is_sync(uint32_t w) { return (w & 0xFFFFF83Fu) == 0x0000000Fu; }
inline uint32_t sync_stype(uint32_t w) { return (w >> 6) & 31; }

// Whether the instruction may write sp (register 29). Errs on the side of yes:
// it only decides where the board looks at sp again.
inline bool may_write_sp(uint32_t w) {
  const uint32_t opcode = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
  if (opcode == 0 || opcode == 0x1C) return rd == 29;     // SPECIAL, SPECIAL2: rd
  if (opcode == 0x1F) return rd == 29 || rt == 29;          // SPECIAL3
  if (opcode >= 0x08 && opcode <= 0x0F) return rt == 29;    // immediate arithmetic, lui
  if ((opcode >= 0x20 && opcode <= 0x26) || opcode == 0x30) return rt == 29;  // loads, ll
  if (opcode == 0x10) return rs == 0 && rt == 29;           // mfc0
  return false;
}

// Where an unconditional branch or jump at pc goes, or false when the
// instruction may fall through (conditional, register jump, not a branch).
inline bool unconditional_target(uint32_t w, uint32_t pc, uint32_t& target) {
  const uint32_t opcode = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31;
  const uint32_t relative = pc + 4 + (uint32_t(int32_t(int16_t(w & 0xFFFF))) << 2);
  if (opcode == 4 && rs == rt) {  // beq r, r: b
    target = relative;
    return true;
  }
  if (opcode == 1 && rs == 0 && rt == 1) {  // bgez $zero
    target = relative;
    return true;
  }
  if (opcode == 2) {  // j
    target = ((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2);
    return true;
  }
  return false;
}

}  // namespace sim::insn
