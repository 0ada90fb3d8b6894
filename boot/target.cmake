# Target objects of the boot subsystem, and the loader's relocatable objects.

# The entry point alone, so that test fixtures can link it with their own boot_main.
add_library(boot_startup OBJECT ${REPO}/boot/startup.S)

set(boot_sources
  ${REPO}/boot/boot_main.S
  ${REPO}/boot/boot_sequence.cpp
  ${REPO}/boot/boot_messages.cpp
  ${REPO}/boot/kernel_flush.cpp
  ${REPO}/boot/memory_ops.cpp
  ${REPO}/boot/payload_header.cpp
  ${REPO}/boot/kernel_decompress.cpp
  ${REPO}/boot/lzma_decoder.cpp)
add_library(boot_target OBJECT ${boot_sources})
target_compile_options(boot_target PRIVATE ${LOADER_OPT})
target_compile_definitions(boot_target PRIVATE _LZMA_PROB32)
target_include_directories(boot_target PRIVATE ${LZMA_SDK_DIR})

# The SDK's decoder, unmodified, with 32-bit probability entries.
add_library(lzma_sdk_target OBJECT ${LZMA_SDK_DIR}/LzmaDec.c)
target_compile_options(lzma_sdk_target PRIVATE ${DECODER_OPT})
target_compile_definitions(lzma_sdk_target PRIVATE _LZMA_PROB32)

relocatable(startup boot_startup)
relocatable(loader boot_startup cpu_target console_target boot_target lzma_sdk_target)
