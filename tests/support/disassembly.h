// The machine code of a linked target ELF, as the cross objdump lists it:
// function by function (every symbol that starts code), each instruction
// with its address, its word and objdump's text for messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Instruction {
    std::uint32_t address;
    std::uint32_t word;
    std::string text;  // mnemonic and operands
};

struct Function {
    std::string name;  // demangled, without the parameter list
    std::vector<Instruction> code;
};

// Throws when objdump fails or lists no code.
std::vector<Function> disassemble(const std::filesystem::path& elf);

}  // namespace testsupport
