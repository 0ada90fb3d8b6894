# Small target programs that prove each of the board's detectors: one breaks
# exactly one rule, its twin does not. Each becomes an ELF with one loadable
# segment in build/target/sim-fixtures/NAME.elf.
set(sim_fixture_dir ${CMAKE_BINARY_DIR}/sim-fixtures)
file(MAKE_DIRECTORY ${sim_fixture_dir})

# sim_fixture(NAME SOURCE [BASE address] [DEFINES ...])
function(sim_fixture name source)
  cmake_parse_arguments(F "" "BASE" "DEFINES" ${ARGN})
  add_library(sim_fixture_${name} OBJECT ${REPO}/tests/sim/fixtures/${source})
  target_compile_definitions(sim_fixture_${name} PRIVATE ${F_DEFINES})
  set(base)
  if(F_BASE)
    set(base --defsym=fixture_base=${F_BASE})
  endif()
  set(elf ${sim_fixture_dir}/${name}.elf)
  add_custom_command(OUTPUT ${elf}
    COMMAND ${CMAKE_LINKER} -EL -nostdlib --build-id=none --no-warn-rwx-segments ${base}
            -T ${REPO}/tests/sim/fixtures/fixture.ld -o ${elf} $<TARGET_OBJECTS:sim_fixture_${name}>
    DEPENDS sim_fixture_${name} $<TARGET_OBJECTS:sim_fixture_${name}> ${REPO}/tests/sim/fixtures/fixture.ld
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(sim_fixture_${name}_elf ALL DEPENDS ${elf})
endfunction()

sim_fixture(halt halt.S)

sim_fixture(uart_ok uart.S)
sim_fixture(uart_no_wait_before uart.S DEFINES NO_WAIT_BEFORE)
sim_fixture(uart_no_wait_after uart.S DEFINES NO_WAIT_AFTER)
sim_fixture(uart_other_register uart.S DEFINES OTHER_REGISTER)
sim_fixture(uart_read_other uart.S DEFINES READ_OTHER)
sim_fixture(uart_byte_store uart.S DEFINES BYTE_STORE)
sim_fixture(uart_cached_window uart.S DEFINES CACHED_WINDOW)
sim_fixture(uart_cached_load uart.S DEFINES CACHED_LOAD)
sim_fixture(uart_not_a_device uart.S DEFINES NOT_A_DEVICE)
sim_fixture(uart_whole_word uart.S DEFINES WHOLE_WORD)

sim_fixture(copy_clean copy_exec.S)
sim_fixture(copy_no_writeback copy_exec.S DEFINES NO_WRITEBACK)
sim_fixture(copy_no_invalidate copy_exec.S DEFINES NO_INVALIDATE)
sim_fixture(copy_skip_last copy_exec.S DEFINES SKIP_LAST)
sim_fixture(copy_twice copy_exec.S DEFINES TWICE)

sim_fixture(loop_1000 loop.S DEFINES COUNT=1000)
sim_fixture(loop_forever loop.S DEFINES COUNT=0)

sim_fixture(fault_load_outside fault.S DEFINES LOAD_FROM=0x9F000000)
sim_fixture(fault_load_ram_end fault.S DEFINES LOAD_FROM=0x8FFFFFFC)
sim_fixture(fault_store_outside fault.S DEFINES STORE_TO=0xB0000000)
sim_fixture(fault_store_ram_end fault.S DEFINES STORE_TO=0xAFFFFFFC)
sim_fixture(fault_break fault.S DEFINES BREAK)
sim_fixture(fault_unaligned fault.S DEFINES UNALIGNED)
sim_fixture(fault_reserved fault.S DEFINES RESERVED)
sim_fixture(fault_none fault.S)

sim_fixture(kernel_flushed kernel_entry.S BASE 0x82000000 DEFINES FLUSH)
sim_fixture(kernel_unflushed kernel_entry.S BASE 0x82000000)
sim_fixture(kernel_preloaded kernel_entry.S BASE 0x82000000 DEFINES NO_KERNEL_WRITE)
sim_fixture(kernel_uart_not_drained kernel_entry.S BASE 0x82000000 DEFINES FLUSH UART_NOT_DRAINED)
sim_fixture(kernel_skip_last_line kernel_entry.S BASE 0x82000000 DEFINES SKIP_LAST_LINE)

sim_fixture(crc_1m crc.S DEFINES BYTES=0x100000)
