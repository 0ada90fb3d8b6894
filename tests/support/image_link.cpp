/*
 * Runs the link step on a payload and a list of objects, and looks up addresses in the result with
 * the cross nm. try_link_image hands back the outcome as it is, for tests that expect a refusal;
 * link_image builds on it and throws instead.
 */
#include "tests/support/image_link.h"

#include <sstream>
#include <stdexcept>

namespace testsupport {

std::filesystem::path target_object(const std::string& name)
{
    return std::filesystem::path(TARGET_BUILD_DIR) / (name + ".o");
}

CommandResult try_link_image(const std::filesystem::path& dir, const Bytes& payload,
                             const std::vector<std::filesystem::path>& objects)
{
    // The folder must exist before write_file, which does not create it.
    std::filesystem::create_directories(dir);
    auto payload_path = dir / "payload.bin";
    write_file(payload_path, payload);
    // Paths are put in single quotes, so they may contain spaces but not a single quote.
    std::string cmd = std::string(LINK_IMAGE) + " -o '" + dir.string() + "' -p '" + payload_path.string() +
                      "' -w '" + WRAP_ELF + "'";
    for (const auto& obj : objects) {
        cmd += " '" + obj.string() + "'";
    }
    return run_command(cmd);
}

LinkedImage link_image(const std::filesystem::path& dir, const Bytes& payload,
                       const std::vector<std::filesystem::path>& objects)
{
    auto result = try_link_image(dir, payload, objects);
    if (result.status != 0) {
        throw std::runtime_error("link-image failed:\n" + result.output);
    }
    // These names are fixed, so a second link into the same folder yields the same paths.
    return {dir / "loader.bin", dir / "loader.elf", dir / "loader.sym.elf", dir / "loader.map"};
}

std::uint32_t symbol_value(const std::filesystem::path& sym_elf, const std::string& name)
{
    auto result = run_command("mipsel-linux-gnu-nm '" + sym_elf.string() + "'");
    std::istringstream lines(result.output);
    std::string value, type, sym;
    // Takes three words per symbol, as in "82000000 T startup", and reads the first as hex.
    while (lines >> value >> type >> sym) {
        if (sym == name) {
            return static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
        }
    }
    throw std::runtime_error("symbol " + name + " not in " + sym_elf.string());
}

}  // namespace testsupport
