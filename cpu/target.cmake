# Target objects of the CPU helpers that console/ and boot/ share: the halt
# loop (the CP0, cache and barrier helpers are header-only, cpu/mips_cpu.h).
add_library(cpu_target OBJECT ${REPO}/cpu/halt_loop.cpp)
target_compile_options(cpu_target PRIVATE ${LOADER_OPT})
