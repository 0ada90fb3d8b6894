# The real start-up linked with a stand-in boot_main that records what it was handed.
add_library(boot_record_fixture OBJECT ${REPO}/tests/boot/record_boot_main.S)
relocatable(startup_fixture boot_startup boot_record_fixture)
