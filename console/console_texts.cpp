/*
 * Defines the console's texts and stops the build if a length differs from what callers pass.
 */
#include "console/console_texts.h"

#include "image/message_text.h"

MESSAGE_TEXT const char empty_text[] = "";
MESSAGE_TEXT const char msg_lp_print_fatal[] = "fatal error in lp_Print!";

static_assert(sizeof(empty_text) == 1);
static_assert(sizeof(msg_lp_print_fatal) == msg_lp_print_fatal_length + 1);
