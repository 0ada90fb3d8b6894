/*
 * Runs the project's link script on a loader object and a packed payload, then measures what came
 * out. Section sizes and symbols are read from the ELF file with symbols, the raw size from
 * loader.bin. The decoder's share of the code is found with phase_of, so a change to the phase
 * table also changes that figure.
 */
#include "bench/image_link.h"

#include "bench/command.h"
#include "bench/phases.h"
#include "sim/elf32.h"

#include <stdexcept>

namespace bench {

namespace {

std::uint32_t section_size(const sim::Elf32& elf, const char* name)
{
    // A section that is not in the file counts as zero bytes, not as an error.
    const sim::ElfSection* section = elf.section(name);
    return section ? section->size : 0;
}

}  // namespace

LinkedImage link_image(const Tools& tools, const std::filesystem::path& loader_object,
                       const std::filesystem::path& payload, const std::filesystem::path& out_dir)
{
    std::filesystem::create_directories(out_dir);
    run_checked(quote((tools.source_dir / "image" / "link-image").string()) + " -o " + quote(out_dir.string()) +
                " -p " + quote(payload.string()) + " -w " + quote(tools.bin("wrap-elf").string()) + " " +
                quote(loader_object.string()));
    LinkedImage image;
    image.elf = out_dir / "loader.elf";
    image.sym_elf = out_dir / "loader.sym.elf";
    const sim::Elf32 symbols(sim::read_binary_file(image.sym_elf.string()));
    image.code_bytes = section_size(symbols, ".text");
    image.rodata_bytes = section_size(symbols, ".rodata");
    image.payload_bytes = section_size(symbols, ".payload");
    image.image_bytes = std::filesystem::file_size(out_dir / "loader.bin");
    std::uint32_t link_base = 0, loader_variables = 0;
    for (const sim::ElfSymbol& symbol : symbols.symbols()) {
        if (symbol.name == "startup") {
            link_base = symbol.value;
        } else if (symbol.name == "loader_variables") {
            loader_variables = symbol.value;
        }
        const Phase phase = phase_of(symbol.name);
        // Only function symbols add their size; data objects and labels of other types are left
        // out.
        if (symbol.type == sim::elf_stt_func && (phase == Phase::decoding || phase == Phase::workspace)) {
            image.decoder_code_bytes += symbol.size;
        }
    }
    // Zero stands for a symbol not found. The second test also keeps the unsigned subtraction
    // below from wrapping round.
    if (link_base == 0 || loader_variables <= link_base) {
        throw std::runtime_error(image.sym_elf.string() + ": no startup or loader_variables symbol");
    }
    image.copied_bytes = loader_variables - link_base;
    return image;
}

}  // namespace bench
