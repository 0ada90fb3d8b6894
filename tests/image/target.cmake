# Small target objects that the link-step tests link around chosen payloads.
set(image_fixtures ${REPO}/tests/image/fixtures)

add_library(image_fixture_entry OBJECT ${image_fixtures}/entry.S)
add_library(image_fixture_messages OBJECT ${image_fixtures}/messages.cpp)
# Keep the texts in the order they are written, so the test knows the layout.
target_compile_options(image_fixture_messages PRIVATE -fno-toplevel-reorder)
add_library(image_fixture_writable OBJECT ${image_fixtures}/writable.cpp)
add_library(image_fixture_literal OBJECT ${image_fixtures}/literal.cpp)
add_library(image_fixture_zero_data OBJECT ${image_fixtures}/zero_data.cpp)
# Built as ordinary code builds, where a zero-initialised variable goes to .bss.
target_compile_options(image_fixture_zero_data PRIVATE -fzero-initialized-in-bss)
add_library(image_fixture_constructor OBJECT ${image_fixtures}/constructor.cpp)
add_library(image_fixture_orphan_rodata OBJECT ${image_fixtures}/orphan_rodata.cpp)
add_library(image_fixture_orphan_data OBJECT ${image_fixtures}/orphan_data.cpp)

relocatable(image_fixture_entry image_fixture_entry)
relocatable(image_fixture_messages image_fixture_messages)
relocatable(image_fixture_writable image_fixture_writable)
relocatable(image_fixture_literal image_fixture_literal)
relocatable(image_fixture_zero_data image_fixture_zero_data)
relocatable(image_fixture_constructor image_fixture_constructor)
relocatable(image_fixture_orphan_rodata image_fixture_orphan_rodata)
relocatable(image_fixture_orphan_data image_fixture_orphan_data)
