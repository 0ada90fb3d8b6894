/*
 * The probe kernel's first bytes and its entry. A kernel image for this board
 * starts with 1,024 zero bytes and an absolute jump to its entry code; the
 * header words after the jump tell the probe (and the host tool that seals
 * it) how large the image is and what its checksum must be.
 *
 * The entry records the argument registers, sp, ra and the CP0 state before
 * anything can change them, then runs the report on its own stack and halts
 * in its own loop.
 */
#include "probe/probe_layout.h"

    .set    noreorder
    .set    noat
    .section .text.head, "ax", @progbits
    .globl  probe_image
probe_image:
    .space  PROBE_ZERO_BYTES
    j       probe_entry
    nop
    .word   PROBE_MAGIC
    .word   probe_code_size
    .word   0                       /* image size, set by the seal */
    .word   0                       /* expected checksum, set by the seal */

    .text
    .globl  probe_entry
    .type   probe_entry, @function
probe_entry:
    li      $t0, PROBE_RECORD
    sw      $a0, 0($t0)
    sw      $a1, 4($t0)
    sw      $a2, 8($t0)
    sw      $a3, 12($t0)
    sw      $sp, 16($t0)
    sw      $ra, 20($t0)
    mfc0    $t1, $12                /* Status */
    sw      $t1, 24($t0)
    mfc0    $t1, $13                /* Cause */
    sw      $t1, 28($t0)
    mfc0    $t1, $11                /* Compare */
    sw      $t1, 32($t0)
    mfc0    $t1, $18                /* WatchLo */
    sw      $t1, 36($t0)
    mfc0    $t1, $19                /* WatchHi */
    sw      $t1, 40($t0)
    li      $sp, PROBE_STACK_POINTER
    jal     probe_main
    move    $a0, $t0
    .globl  probe_halt
probe_halt:
    b       probe_halt
    nop
    .size   probe_entry, . - probe_entry
