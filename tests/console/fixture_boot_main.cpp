// Target fixture: a boot_main that prints through console_printf on the real
// UART path, then halts. Linked behind the real start-up, which enters it with
// the boot firmware's a0 untouched; a0 picks the run (fixture_modes.h).
#include "console/console.h"
#include "cpu/halt.h"
#include "image/message_text.h"
#include "tests/console/fixture_modes.h"

#include <stdint.h>

namespace {

MESSAGE_TEXT const char msg_start[] = "Starting kernel at %08x...\n\n";
MESSAGE_TEXT const char msg_five_words[] = "%x %x %x %x %x\n";
MESSAGE_TEXT const char msg_mixed[] = "%c%s%x\n";
MESSAGE_TEXT const char msg_yy[] = "yy";
MESSAGE_TEXT const char msg_high_bytes[] = "\xff\x80\n";
MESSAGE_TEXT const char msg_done[] = "done!\n";
MESSAGE_TEXT const char msg_too_wide[] = "abc%257d";
MESSAGE_TEXT const char msg_returned[] = "returned\n";

}  // namespace

extern "C" [[noreturn]] void boot_main(uint32_t mode)
{
    if (mode == CONSOLE_FIXTURE_FATAL_MODE) {
        console_printf(msg_too_wide, 7);
        // Reached only if the fatal stop came back.
        console_printf(msg_returned);
        halt_loop();
    }
    console_printf(msg_start, 0x80001000u);
    console_printf(msg_mixed, 'Z', msg_yy, 255);
    console_printf(msg_high_bytes);
    console_printf(msg_done);
    // Words 1 to 3 travel in a1 to a3, words 4 and 5 on the caller's stack.
    // Last, so that the argument array is still in the stack after the run.
    console_printf(msg_five_words, CONSOLE_FIXTURE_WORD_1, CONSOLE_FIXTURE_WORD_2, CONSOLE_FIXTURE_WORD_3,
                   CONSOLE_FIXTURE_WORD_4, CONSOLE_FIXTURE_WORD_5);
    halt_loop();
}
