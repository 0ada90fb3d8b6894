# Console fixture for the board tests: the real start-up, a boot_main that
# prints, the console's target objects and the halt loop, as one relocatable
# object for the link step (build/target/console_fixture.o).
add_library(console_fixture_objects OBJECT ${REPO}/tests/console/fixture_boot_main.cpp)
target_compile_options(console_fixture_objects PRIVATE ${LOADER_OPT})
relocatable(console_fixture boot_startup console_fixture_objects cpu_target console_target)
