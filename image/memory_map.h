/*
 * The loader's fixed memory map: the one home of every address and size that
 * the image layout is built from. Included by the link script (through the C
 * preprocessor), by the assembly start-up and by C++, so it holds plain
 * numbers only. Everything that follows from the payload's size (payload end,
 * loader variables, stack, workspace) is computed by the link step.
 */
#ifndef QUORVIK_IMAGE_MEMORY_MAP_H
#define QUORVIK_IMAGE_MEMORY_MAP_H

/* Where the code is linked to run. */
#define LINK_BASE            0x82000000
/* Where the boot firmware places the image, and where the kernel is decoded. */
#define KERNEL_LOAD_ADDRESS  0x80001000
/* Kernel region limit: the kernel must end at the link base at the latest. */
#define KERNEL_REGION_LIMIT  (LINK_BASE - KERNEL_LOAD_ADDRESS)

/* Above the image's end (rounded up to a cache line): the reserve, which
 * the start-up copy fills and nothing reads. */
#define RESERVE_SIZE         0x80000
/* Eight 32-bit loader variables. */
#define LOADER_VARIABLES_SIZE 32
/* The loader's stack, growing down from its top. */
#define STACK_SIZE           0x2000
/* o32: the caller's four-word argument save area above the stack pointer. */
#define ARGUMENT_SAVE_AREA   16

/* Primary data and instruction cache line size of the 1004Kc. */
#define CACHE_LINE_SIZE      32

/* Address windows of kernel mode. */
#define CACHED_WINDOW        0x80000000
#define UNCACHED_WINDOW      0xA0000000

/* MT7621 UART 1 (16550-compatible, registers 4 bytes apart). */
#define UART_PHYSICAL_BASE   0x1E000C00
#define UART_REGISTER_STRIDE 4
#define UART_THR_INDEX       0   /* transmit holding register */
#define UART_LSR_INDEX       5   /* line status register */
#define UART_LSR_TEMT        0x40 /* transmitter empty: holding and shift register */

#endif
