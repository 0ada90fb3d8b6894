/* The probe kernel: one loadable segment linked at the kernel load address,
 * code and read-only data only. */
#include "probe/probe_layout.h"
OUTPUT_ARCH(mips)
ENTRY(probe_image)
PHDRS { image PT_LOAD FLAGS(5); }
SECTIONS
{
    . = PROBE_LOAD_ADDRESS;
    .text : {
        KEEP(*(.text.head))
        *(.text*)
        *(.rodata*)
        . = ALIGN(4);
    } :image
    probe_code_end = .;
    probe_code_size = ABSOLUTE(probe_code_end - probe_image);
    /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.gnu.attributes) *(.comment) *(.note*) *(.eh_frame*) }
    .data : { *(.data*) *(.sdata*) *(.bss*) *(.sbss*) *(COMMON) *(.got*) }
    ASSERT(SIZEOF(.data) == 0, "the probe has no writable data: it keeps everything on its stack")
    ASSERT(probe_image == PROBE_LOAD_ADDRESS, "the probe must start at the kernel load address")
}
