/*
 * Test stand-in for boot_main: records the registers and CP0 state that the
 * start-up left, then stops in a halt loop. Uses only $at (a start-up
 * temporary) before everything is saved.
 */
#include "cpu/mips_cpu.h"
#include "tests/boot/boot_record.h"

    .set    noreorder
    .set    noat
    .text
    .globl  boot_main
    .type   boot_main, @function
    .ent    boot_main
boot_main:
    lui     $at, BOOT_RECORD_ADDRESS >> 16
    .irp    r, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    sw      $\r, BOOT_RECORD_GPR + 4 * \r($at)
    .endr
    mfc0    $t0, $CP0_STATUS
    sw      $t0, BOOT_RECORD_STATUS($at)
    mfc0    $t0, $CP0_CAUSE
    sw      $t0, BOOT_RECORD_CAUSE($at)
    mfc0    $t0, $CP0_COUNT
    sw      $t0, BOOT_RECORD_COUNT($at)
    mfc0    $t0, $CP0_COMPARE
    sw      $t0, BOOT_RECORD_COMPARE($at)
    mfc0    $t0, $CP0_WATCHLO
    sw      $t0, BOOT_RECORD_WATCHLO($at)
    mfc0    $t0, $CP0_WATCHHI
    sw      $t0, BOOT_RECORD_WATCHHI($at)
1:  b       1b
    nop
    .end    boot_main
    .size   boot_main, . - boot_main
