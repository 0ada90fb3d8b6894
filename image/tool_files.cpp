#include "image/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace image {
namespace {

std::string last_error()
{
    return std::strerror(errno);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        std::string reason = last_error();
        ::close(fd);
        return reason;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return "Is a directory";
    }
    std::uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::string reason = last_error();
            ::close(fd);
            out.clear();
            return reason;
        }
        if (n == 0) {
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return {};
}

std::string write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return last_error();
    }
    // mkstemp makes the file private; give it the usual mode for outputs.
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, bytes);
    std::string reason = ok ? std::string{} : last_error();
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = last_error();
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = last_error();
    }
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return reason;
}

bool looks_like_elf(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

}  // namespace image
