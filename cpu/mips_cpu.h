/*
 * The MIPS32r2 coprocessor-0, cache and barrier operations the loader uses,
 * named after the operation: assembler macros for the start-up, inline
 * functions for C++. Nothing else in the loader issues these instructions.
 */
#ifndef QUORVIK_CPU_MIPS_CPU_H
#define QUORVIK_CPU_MIPS_CPU_H

/* CP0 registers (number, select 0). */
#define CP0_WATCHLO 18
#define CP0_WATCHHI 19
#define CP0_CAUSE   13
#define CP0_STATUS  12
#define CP0_COUNT   9
#define CP0_COMPARE 11

/* Status: CU0 (coprocessor 0 usable) and the low five bits KSU, ERL, EXL, IE. */
#define STATUS_CU0      0x10000000
#define STATUS_LOW_BITS 0x1F

/* Cache operations on the primary caches (operation field of `cache`). */
#define CACHE_HIT_WRITEBACK_INV_D 0x15
#define CACHE_HIT_INV_I           0x10

#ifdef __ASSEMBLER__

/* Write zero to a CP0 register. */
.macro cp0_zero reg
    mtc0    $zero, $\reg
.endm

.macro execution_hazard_barrier
    ehb
.endm

.macro memory_barrier
    sync
.endm

/* Write back and invalidate the D line, then invalidate the I line, at addr. */
.macro cache_line_writeback_invalidate addr
    cache   CACHE_HIT_WRITEBACK_INV_D, 0(\addr)
    cache   CACHE_HIT_INV_I, 0(\addr)
.endm

#else

#include <cstdint>

inline void cache_line_writeback_invalidate(std::uint32_t address)
{
    asm volatile("cache %0, 0(%2)\n\t"
                 "cache %1, 0(%2)"
                 :
                 : "i"(CACHE_HIT_WRITEBACK_INV_D), "i"(CACHE_HIT_INV_I), "r"(address)
                 : "memory");
}

#endif

#endif
