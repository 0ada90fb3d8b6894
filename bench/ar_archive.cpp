#include "bench/ar_archive.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

constexpr char magic[] = "!<arch>\n";
constexpr std::size_t magic_size = sizeof magic - 1;
constexpr std::size_t header_size = 60;  // name 16, date 12, uid 6, gid 6, mode 8, size 10, "`\n"

}  // namespace

std::vector<std::vector<std::uint8_t>> archive_members(const std::vector<std::uint8_t>& archive)
{
    if (archive.size() < magic_size || std::string(archive.begin(), archive.begin() + magic_size) != magic) {
        throw std::runtime_error("not an ar archive");
    }
    std::vector<std::vector<std::uint8_t>> members;
    std::size_t at = magic_size;
    while (at + header_size <= archive.size()) {
        const char* header = reinterpret_cast<const char*>(archive.data() + at);
        if (header[58] != '`' || header[59] != '\n') {
            throw std::runtime_error("ar archive: bad member header at offset " + std::to_string(at));
        }
        const std::string name(header, 16);
        const std::size_t size = std::strtoul(std::string(header + 48, 10).c_str(), nullptr, 10);
        at += header_size;
        if (size > archive.size() - at) {
            throw std::runtime_error("ar archive: member runs past the end");
        }
        // "/" is the symbol index, "//" the long-name table; a member named
        // "/123" is an ordinary member with a long name.
        const bool special = name.rfind("/ ", 0) == 0 || name.rfind("// ", 0) == 0 || name.rfind("/SYM64/", 0) == 0;
        if (!special) {
            members.emplace_back(archive.begin() + static_cast<std::ptrdiff_t>(at),
                                 archive.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
        at += size + (size & 1);  // members start on even offsets
    }
    return members;
}

}  // namespace bench
