/*
 * Records the entries under a folder as plain values, so that snapshots taken before and after a
 * run can be compared with ==, and prepares the special files and command lines for such runs.
 * snapshot walks the tree and passes each entry to path_state, which uses lstat so that a symlink
 * is recorded as itself.
 */
#include "tests/support/path_state.h"

#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

constexpr std::uintmax_t content_limit = 64u << 20;

void PrintTo(const PathState& s, std::ostream* out)
{
    *out << "{type " << s.type << ", mode " << std::oct << s.mode << std::dec << ", inode " << s.inode;
    if (s.device_number != 0) {
        *out << ", device " << s.device_number;
    }
    if (!s.link.empty()) {
        *out << ", -> " << s.link;
    }
    if (s.type == 'f') {
        *out << ", " << s.size << " bytes";
    }
    *out << "}";
}

PathState path_state(const fs::path& path)
{
    PathState s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A path that lstat cannot reach keeps type '-', so a missing entry is a state to compare,
        // not an error.
        return s;
    }
    // Keeps setuid, setgid and sticky along with the rwx bits, and drops the file type.
    s.mode = st.st_mode & 07777;
    s.inode = st.st_ino;
    if (S_ISREG(st.st_mode)) {
        s.type = 'f';
        s.size = static_cast<std::uintmax_t>(st.st_size);
        // The huge sparse files of the size tests are told by size alone.
        if (s.size <= content_limit && ::access(path.c_str(), R_OK) == 0) {
            s.content = read_file(path);
        }
    } else if (S_ISDIR(st.st_mode)) {
        s.type = 'd';
    } else if (S_ISLNK(st.st_mode)) {
        s.type = 'l';
        s.link = fs::read_symlink(path).string();
    } else if (S_ISFIFO(st.st_mode)) {
        s.type = 'p';
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        s.type = S_ISCHR(st.st_mode) ? 'c' : 'b';
        s.device_number = st.st_rdev;
    } else if (S_ISSOCK(st.st_mode)) {
        s.type = 's';
    }
    return s;
}

Snapshot snapshot(const fs::path& dir)
{
    Snapshot all;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Symlinked folders are listed but not entered, and DIR itself has no entry.
        all[entry.path().lexically_relative(dir).string()] = path_state(entry.path());
    }
    return all;
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

std::string as_plain_user(const std::string& command)
{
    if (!running_as_root()) {
        return command;
    }
    // A quote inside single quotes must close, escape and reopen them: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : command) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    // The inner sh runs the whole command, so its redirections are also opened as the plain user.
    return "setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c " + quoted + "'";
}

void make_fifo(const fs::path& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
    }
}

void make_socket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // >= leaves room for the terminating null that strcpy writes.
    if (path.string().size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + path.string());
    }
    std::strcpy(address.sun_path, path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bound) {
        throw std::runtime_error("socket " + path.string() + ": " + std::strerror(error));
    }
}

void make_null_device(const fs::path& path)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        throw std::runtime_error("mknod " + path.string() + ": " + std::strerror(errno));
    }
}

void make_sparse_file(const fs::path& path, std::uintmax_t size)
{
    // resize_file needs an existing file; growing an empty one leaves a hole.
    write_file(path, {});
    fs::resize_file(path, size);
}

std::string within_seconds(const std::string& command, int seconds)
{
    // KILL cannot be caught or ignored, so it also ends a tool blocked on a FIFO.
    return "timeout -s KILL " + std::to_string(seconds) + " " + command;
}

}  // namespace testsupport
