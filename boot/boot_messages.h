// Texts of the boot sequence's stage messages.
#pragma once

extern const char msg_banner[];
extern const char msg_copyright[];
extern const char msg_decompressing[];
extern const char msg_done[];
extern const char msg_starting_kernel[];
