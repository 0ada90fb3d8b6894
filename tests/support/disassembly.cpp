/*
 * Runs the cross objdump on an ELF file and turns its text listing into functions with their
 * instructions. A header line opens a function, and the instruction lines after it are added to
 * the last one opened, so the order of the listing matters. Demangled names are cut back to the
 * part before the parameters.
 */
#include "tests/support/disassembly.h"

#include "tests/support/files.h"

#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// "f(unsigned int)" -> "f"; "(anonymous namespace)::g()" -> "(anonymous namespace)::g".
std::string without_parameters(const std::string& name)
{
    // A name without a closing bracket at its end, such as "startup", has no list to cut.
    if (name.empty() || name.back() != ')') {
        return name;
    }
    int depth = 0;
    // Walks back to the bracket that matches the last one, so nested brackets stay inside the cut:
    // "f(void (*)(int))" gives "f".
    for (std::size_t i = name.size(); i-- > 0;) {
        depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
        if (depth == 0) {
            return name.substr(0, i);
        }
    }
    return name;
}

}  // namespace

std::vector<Function> disassemble(const std::filesystem::path& elf)
{
    const auto listing = run_command("mipsel-linux-gnu-objdump -d -C '" + elf.string() + "'");
    if (listing.status != 0) {
        throw std::runtime_error("objdump failed on " + elf.string() + ":\n" + listing.output);
    }
    std::vector<Function> functions;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        // "82000000 <startup>:" starts a function; "82000000:\t40809000 \tmtc0\t..." is an instruction.
        const auto open = line.find(" <");
        if (!line.empty() && line.back() == ':' && open != std::string::npos) {
            // The 4 counts the " <" before the name and the ">:" after it: in "82000000
            // <startup>:" that is 19 - 8 - 4 = 7 characters.
            functions.push_back({without_parameters(line.substr(open + 2, line.size() - open - 4)), {}});
            continue;
        }
        const auto colon = line.find(":\t");
        // Lines ahead of the first function have nowhere to go and are dropped.
        if (functions.empty() || colon == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(colon + 2));
        std::string word;
        fields >> word;
        if (word.size() != 8) {
            continue;  // not a whole instruction word
        }
        std::string text;
        std::getline(fields, text);
        text.erase(0, text.find_first_not_of(" \t"));
        functions.back().code.push_back({static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16)),
                                         static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)), text});
    }
    if (functions.empty()) {
        throw std::runtime_error("objdump lists no code in " + elf.string());
    }
    return functions;
}

}  // namespace testsupport
