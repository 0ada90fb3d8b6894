/*
 * Where the start-up tests' stand-in for boot_main records what the start-up
 * handed it: every general register as it arrived, then the CP0 registers the
 * board cannot read through its API. Shared by the fixture and the tests.
 */
#ifndef QUORVIK_TESTS_BOOT_RECORD_H
#define QUORVIK_TESTS_BOOT_RECORD_H

#define BOOT_RECORD_ADDRESS 0x84000000   /* far above anything the loader uses */
#define BOOT_RECORD_GPR     0            /* 32 words; the at slot is overwritten by the base */
#define BOOT_RECORD_STATUS  128
#define BOOT_RECORD_CAUSE   132
#define BOOT_RECORD_COUNT   136
#define BOOT_RECORD_COMPARE 140
#define BOOT_RECORD_WATCHLO 144
#define BOOT_RECORD_WATCHHI 148
#define BOOT_RECORD_SIZE    152

#endif
