// Message texts are the only read-only data of the image. Each lives in
// .rodata.messages, 4-aligned, so that the link step can place them together
// and refuse any other read-only data.
#pragma once

#define MESSAGE_TEXT alignas(4) [[gnu::section(".rodata.messages")]]
