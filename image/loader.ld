/*
 * Link script of the loader's raw image. Run through the C preprocessor with
 * image/ on the include path, so that the fixed numbers come from
 * memory_map.h; everything that follows from the payload's size is computed
 * here, once, and handed to the code as symbols.
 *
 * Raw image: code (startup at offset 0), then the message texts, then the
 * payload up to the image's last byte. Anything else that shows up in an
 * allocated section fails the link with a message: the sections named below
 * through their assertions, every section this script does not name through
 * the linker's orphan handling (link-image links with --orphan-handling=error).
 */
#include "memory_map.h"

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
    . = LINK_BASE;

    .text : {
        KEEP(*(.text.entry))          /* startup: the image's first byte */
        *(.text .text.*)
    }

    /* Message texts only: each is a 4-aligned, NUL-terminated array in
     * .rodata.messages; the zero fill pads the last one to a multiple of 4. */
    .rodata : {
        KEEP(*(.rodata.messages))
        . = ALIGN(4);
    } =0

    .payload : {
        KEEP(*(.payload))
    }

    payload_start = ADDR(.payload);
    payload_end = ADDR(.payload) + SIZEOF(.payload);

    /* Above the image: gap to a line boundary, the reserve, the loader
     * variables, the stack and the decoder workspace. */
    loader_variables = ALIGN(payload_end, CACHE_LINE_SIZE) + RESERVE_SIZE;
    stack_bottom = loader_variables + LOADER_VARIABLES_SIZE;
    stack_top = stack_bottom + STACK_SIZE;
    workspace_base = stack_top;
    initial_stack_pointer = stack_top - ARGUMENT_SAVE_AREA;

    /* The eight loader variables, in their fixed order. */
    payload_remaining = loader_variables + 0;
    payload_cursor    = loader_variables + 4;
    decoder_lc        = loader_variables + 8;
    decoder_lp        = loader_variables + 12;
    decoder_pb        = loader_variables + 16;
    decoder_workspace = loader_variables + 20;
    kernel_size       = loader_variables + 24;
    kernel_address    = loader_variables + 28;

    /* Sections the loader must not have. They are collected (and kept from
     * section garbage collection, so that an unused one is refused too) for
     * the assertions below to name them; an empty one costs nothing. */
    .forbidden_data (NOLOAD) : { KEEP(*(.data .data.* .sdata .sdata.* .lit4 .lit8 .got .got.*)) }
    .forbidden_bss (NOLOAD) : { KEEP(*(.bss .bss.* .sbss .sbss.* COMMON .scommon)) }
    .forbidden_ctors (NOLOAD) : { KEEP(*(.init_array* .fini_array* .ctors* .dtors* .init .fini .preinit_array*)) }
    .forbidden_rodata (NOLOAD) : { KEEP(*(.rodata .rodata.* .rodata1 .srdata .eh_frame* .gcc_except_table*)) }

    /DISCARD/ : {
        *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr) *(.mdebug.*)
        *(.comment) *(.note.*) *(.gnu.attributes)
    }
}

ASSERT(startup == LINK_BASE, "loader link: startup must be the image's first byte")
ASSERT(SIZEOF(.forbidden_data) == 0, "loader link: writable data (.data/.sdata/.got) is not allowed in the image")
ASSERT(SIZEOF(.forbidden_bss) == 0, "loader link: zero-initialised data (.bss/.sbss/common) is not allowed in the image")
ASSERT(SIZEOF(.forbidden_ctors) == 0, "loader link: constructor or destructor tables are not allowed in the image")
ASSERT(SIZEOF(.forbidden_rodata) == 0, "loader link: read-only data other than message texts (.rodata.messages) is not allowed")
ASSERT(SIZEOF(.payload) >= 13, "loader link: the payload must hold at least its 13-byte header")
ASSERT(loader_variables - LINK_BASE <= KERNEL_REGION_LIMIT, "loader link: image plus reserve is longer than the 33550336 bytes between kernel load address and link base; the start-up copy would overwrite its own source")
