/*
 * Defines the boot sequence's console texts; extern is needed because const arrays would otherwise
 * be local to this source, and %08x takes the kernel's address.
 */
#include "boot/boot_messages.h"

#include "image/message_text.h"

MESSAGE_TEXT extern const char msg_banner[] = "\n\nQuorvik kernel loader for MIPS based SoC\n";
MESSAGE_TEXT extern const char msg_copyright[] = "Copyright (C) 2026 The Quorvik kernel loader developers\n";
MESSAGE_TEXT extern const char msg_decompressing[] = "Decompressing kernel... ";
MESSAGE_TEXT extern const char msg_done[] = "done!\n";
MESSAGE_TEXT extern const char msg_starting_kernel[] = "Starting kernel at %08x...\n\n";
