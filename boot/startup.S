/*
 * startup: the image's first byte, entered by the boot firmware.
 *
 * Runs before a stack exists, hence assembly. One straight pass: processor
 * state, run-address probe, copy to the link base (when run elsewhere) with
 * the cache maintenance that makes the copy executable, zeroing of the loader
 * variables, stack, and an absolute jump to boot_main. a0 to a3 are never
 * written: they travel untouched to the kernel. Only t0-t3, at, ra and sp
 * are used. Everything before the final jump is PC-relative or an absolute
 * link address used as data, so it works at any run address.
 */
#include "cpu/mips_cpu.h"
#include "image/memory_map.h"

    .set    noreorder
    .set    noat
    .section .text.entry, "ax", @progbits
    .globl  startup
    .type   startup, @function
    .ent    startup
startup:
    /* Processor state: first watch pair, Cause, then Status with CU0 set
     * and KSU/ERL/EXL/IE cleared (all other bits kept), then the timer. */
    cp0_zero CP0_WATCHLO
    cp0_zero CP0_WATCHHI
    cp0_zero CP0_CAUSE
    mfc0    $t0, $CP0_STATUS
    li      $t1, STATUS_CU0 | STATUS_LOW_BITS
    or      $t0, $t0, $t1
    xori    $t0, $t0, STATUS_LOW_BITS
    mtc0    $t0, $CP0_STATUS
    execution_hazard_barrier
    cp0_zero CP0_COUNT
    cp0_zero CP0_COMPARE
    execution_hazard_barrier

    /* Run-address probe: ra = run address of the instruction after the delay
     * slot; relocation offset = ra - its link address. */
    la      $t1, run_address_probe
    bal     run_address_probe
    nop
run_address_probe:
    subu    $t0, $ra, $t1
    beqz    $t0, zero_variables
    nop

    /* Copy words from the run address to the link base up to the loader
     * variables; the test follows each word (signed, both bounds lie in the
     * cached window). */
    la      $t2, startup                    /* destination: link base */
    addu    $t0, $t0, $t2                   /* source: run address of the first byte */
    la      $t3, loader_variables           /* end */
relocation_copy:
    lw      $t1, 0($t0)
    sw      $t1, 0($t2)
    addiu   $t2, $t2, 4
    slt     $at, $t2, $t3
    bnez    $at, relocation_copy
    addiu   $t0, $t0, 4                     /* delay slot: runs on both ways out */

    /* Make the copy executable: write back each D line and invalidate the
     * I line, over the link addresses, line by line; then one barrier. */
    la      $t2, startup
    li      $at, ~(CACHE_LINE_SIZE - 1)
    and     $t2, $t2, $at
    and     $t3, $t3, $at
cache_maintenance:
    beq     $t2, $t3, 4f
    nop
    cache_line_writeback_invalidate $t2
    b       cache_maintenance
    addiu   $t2, $t2, CACHE_LINE_SIZE
4:  memory_barrier

zero_variables:
    la      $t2, loader_variables
    la      $t3, stack_bottom
5:  beq     $t2, $t3, 6f
    nop
    sw      $zero, 0($t2)
    b       5b
    addiu   $t2, $t2, 4

6:  la      $sp, initial_stack_pointer
    la      $t0, boot_main
    jr      $t0
    nop
    .end    startup
    .size   startup, . - startup
