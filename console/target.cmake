# Target objects of the console. boot/target.cmake links them into the loader.
add_library(console_target OBJECT
  ${REPO}/console/console_printf.cpp
  ${REPO}/console/console_texts.cpp
  ${REPO}/console/console_write.cpp
  ${REPO}/console/format_number.cpp
  ${REPO}/console/lp_print.cpp
  ${REPO}/console/number_field_length.cpp
  ${REPO}/console/uart_put_byte.cpp)
# Blank fills and copies stay byte loops: a call to memset or memcpy would
# deepen the print path's stack and tie the console to the loader's own copies.
target_compile_options(console_target PRIVATE ${LOADER_OPT} -fno-tree-loop-distribute-patterns)
# The console's texts stay in the order they are defined (the empty text
# first), which is the order the image's message section lists them in.
set_source_files_properties(${REPO}/console/console_texts.cpp PROPERTIES COMPILE_OPTIONS -fno-toplevel-reorder)
