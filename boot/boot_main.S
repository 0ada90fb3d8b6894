/*
 * boot_main: entered by the start-up's jump (not a call) with sp at the
 * initial stack pointer and the boot firmware's a0-a3.
 *
 * The boot sequence itself is C++ (boot_sequence). This frame exists so that
 * the hand-off is guaranteed by the calling convention rather than by the
 * compiler's choices: a0-a3 and ra are stored here before any call;
 * boot_sequence returns the kernel's address with s0-s7, fp and sp restored
 * as o32 requires of any callee; then a0-a3 and ra (the start-up's probe
 * value) are reloaded, the frame is released and a plain jr enters the
 * kernel. gp, k0 and k1 are never touched by the loader.
 */
    .set    noreorder

    FRAME     = 40          /* 16-byte argument area for the callee, a0-a3, ra, pad */
    SAVED_A0  = 16
    SAVED_RA  = 32

    .text
    .globl  boot_main
    .type   boot_main, @function
    .ent    boot_main
boot_main:
    addiu   $sp, $sp, -FRAME
    sw      $a0, SAVED_A0 + 0($sp)
    sw      $a1, SAVED_A0 + 4($sp)
    sw      $a2, SAVED_A0 + 8($sp)
    sw      $a3, SAVED_A0 + 12($sp)
    sw      $ra, SAVED_RA($sp)

    jal     boot_sequence           /* returns only to start the kernel */
    nop

    lw      $a0, SAVED_A0 + 0($sp)
    lw      $a1, SAVED_A0 + 4($sp)
    lw      $a2, SAVED_A0 + 8($sp)
    lw      $a3, SAVED_A0 + 12($sp)
    lw      $ra, SAVED_RA($sp)
    jr      $v0                     /* the kernel: entered like a tail call */
    addiu   $sp, $sp, FRAME
    .end    boot_main
    .size   boot_main, . - boot_main
