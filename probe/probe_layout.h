/*
 * Layout of the probe kernel's image, shared by its assembly head, its C++
 * report and the host tool that seals and pads it. Plain numbers only.
 *
 * offset 0x000  1,024 zero bytes (no-operations for whoever enters there)
 * offset 0x400  j probe_entry, then its delay slot
 * offset 0x408  magic "PRBE"
 * offset 0x40C  code size: the probe's own bytes, before any padding
 * offset 0x410  image size: bytes the checksum covers (set by the seal)
 * offset 0x414  expected checksum (set by the seal; taken as zero when summed)
 */
#ifndef QUORVIK_PROBE_PROBE_LAYOUT_H
#define QUORVIK_PROBE_PROBE_LAYOUT_H

#define PROBE_LOAD_ADDRESS     0x80001000
#define PROBE_ZERO_BYTES       1024
#define PROBE_MAGIC            0x45425250 /* "PRBE" */
#define PROBE_MAGIC_OFFSET     0x408
#define PROBE_CODE_SIZE_OFFSET 0x40C
#define PROBE_IMAGE_SIZE_OFFSET 0x410
#define PROBE_CHECKSUM_OFFSET  0x414
#define PROBE_HEADER_END       0x418

/* The kernel owns all RAM once entered; the probe keeps what it was handed,
 * and its stack, just below its own image. */
#define PROBE_RECORD           0x80000FC0
#define PROBE_STACK_POINTER    0x80000FB0

/* An image may reach up to the loader's link base. */
#define PROBE_MAX_IMAGE_SIZE   (0x82000000 - PROBE_LOAD_ADDRESS)

#endif
