/*
 * What the console fixture image does, chosen by the a0 that the board's boot
 * firmware hands it (the start-up passes a0 on untouched). Shared by the
 * fixture (target) and the board tests (host): plain numbers only.
 */
#ifndef QUORVIK_TESTS_CONSOLE_FIXTURE_MODES_H
#define QUORVIK_TESTS_CONSOLE_FIXTURE_MODES_H

/* Any other a0: the ordinary prints, then the halt loop. */
#define CONSOLE_FIXTURE_FATAL_MODE 0x0000FA7Au /* a print with an over-long field */

/* The five argument words of the five-argument call, in call order. */
#define CONSOLE_FIXTURE_WORD_1 0x11111111u
#define CONSOLE_FIXTURE_WORD_2 0x22222222u
#define CONSOLE_FIXTURE_WORD_3 0x33333333u
#define CONSOLE_FIXTURE_WORD_4 0x44444444u
#define CONSOLE_FIXTURE_WORD_5 0x55555555u

#endif
