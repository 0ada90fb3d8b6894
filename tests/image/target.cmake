# Small target objects that the link-step tests link around chosen payloads.
set(image_fixtures ${REPO}/tests/image/fixtures)

add_library(image_fixture_entry OBJECT ${image_fixtures}/entry.S)
add_library(image_fixture_messages OBJECT ${image_fixtures}/messages.cpp)
# Keep the texts in the order they are written, so the test knows the layout.
target_compile_options(image_fixture_messages PRIVATE -fno-toplevel-reorder)
add_library(image_fixture_writable OBJECT ${image_fixtures}/writable.cpp)
add_library(image_fixture_literal OBJECT ${image_fixtures}/literal.cpp)

relocatable(image_fixture_entry image_fixture_entry)
relocatable(image_fixture_messages image_fixture_messages)
relocatable(image_fixture_writable image_fixture_writable)
relocatable(image_fixture_literal image_fixture_literal)
