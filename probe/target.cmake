# The probe kernel: linked at the kernel load address into build/target/probe.elf,
# and its raw bytes build/target/probe.raw. The host build seals probe.raw
# (image size and checksum) into build/target/probe.bin, the default payload.
add_library(probe_objects OBJECT ${REPO}/probe/probe_head.S ${REPO}/probe/probe_main.cpp
            ${REPO}/probe/probe_uart.cpp)
target_compile_options(probe_objects PRIVATE -O2)

set(probe_lds ${CMAKE_BINARY_DIR}/probe.lds)
add_custom_command(OUTPUT ${probe_lds}
  COMMAND ${CMAKE_C_COMPILER} -E -P -undef -x c -I${REPO} -o ${probe_lds} ${REPO}/probe/probe.ld
  DEPENDS ${REPO}/probe/probe.ld ${REPO}/probe/probe_layout.h VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/probe.elf ${CMAKE_BINARY_DIR}/probe.raw
  COMMAND ${CMAKE_LINKER} -EL -nostdlib --build-id=none --no-warn-rwx-segments -T ${probe_lds}
          -Map ${CMAKE_BINARY_DIR}/probe.map -o ${CMAKE_BINARY_DIR}/probe.elf $<TARGET_OBJECTS:probe_objects>
  COMMAND ${CMAKE_OBJCOPY} -O binary ${CMAKE_BINARY_DIR}/probe.elf ${CMAKE_BINARY_DIR}/probe.raw
  DEPENDS probe_objects $<TARGET_OBJECTS:probe_objects> ${probe_lds}
  COMMAND_EXPAND_LISTS VERBATIM)
add_custom_target(probe_kernel ALL DEPENDS ${CMAKE_BINARY_DIR}/probe.raw)
