/*
 * Reads input files up to a limit and replaces output files in one step, reporting each failure as
 * a returned sentence, with an empty string for success. Reading records the device and inode of
 * the opened file, and check_output compares them with those of the output, so an input is
 * recognised under another name. check_output also resolves the output's symlinks into a Target,
 * on which write_output_file bases the temporary file, the mode and the rename. A tool can call
 * output_refusal before long work; writing repeats the same check.
 */
#include "image/tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace image {
namespace {

// Symlinks followed before giving up, as the kernel's own limit (ELOOP).
constexpr int max_symlink_hops = 40;

std::string in_quotes(const std::string& path)
{
    return "'" + path + "'";
}

// Callers have already ruled out a regular file, which would come out as "a special file" here.
const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

std::string not_regular(mode_t mode)
{
    return std::string("it is ") + kind_of(mode) + ", not a regular file";
}

std::string folder_of(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "out.bin" has an empty parent path, which no look-up accepts; it means
    // the working directory.
    return folder.empty() ? "." : folder;
}

// The file a path names once every symlink on it is followed.
struct Target {
    std::string path;
    bool exists = false;
    // Describes the file only when exists is set.
    struct stat st {};
    int error = 0;  // errno of a failed look-up other than "no such file"
};

// Follows the last part of the path by hand, because a symlink to a file not yet made has to yield
// that file's path, where a plain stat would just fail. Symlinks among the folders are resolved by
// lstat itself. The result is an existing file, a free path with error 0, or an error.
Target follow_symlinks(const std::string& path)
{
    Target t;
    t.path = path;
    // One look-up more than the hops allowed: after 40 symlinks the 41st look-up can still find
    // the file, while a 41st symlink ends in ELOOP.
    for (int hop = 0; hop <= max_symlink_hops; ++hop) {
        if (::lstat(t.path.c_str(), &t.st) != 0) {
            // Not there (yet): it is written as a new file, if its folder lets it.
            t.error = errno == ENOENT ? 0 : errno;
            return t;
        }
        if (!S_ISLNK(t.st.st_mode)) {
            t.exists = true;
            return t;
        }
        std::string link(static_cast<std::size_t>(t.st.st_size) + 1, '\0');
        ssize_t n = ::readlink(t.path.c_str(), link.data(), link.size());
        if (n < 0) {
            t.error = errno;
            return t;
        }
        // readlink adds no terminating zero, so the returned count alone gives the length.
        link.resize(static_cast<std::size_t>(n));
        const std::string folder = std::filesystem::path(t.path).parent_path().string();
        // A relative link counts from the folder that holds it, not from the working directory:
        // "build/out" pointing to "real/x" becomes "build/real/x".
        t.path = link.starts_with('/') || folder.empty() ? link : (std::filesystem::path(folder) / link).string();
    }
    t.error = ELOOP;
    return t;
}

// Checks OUTPUT and finds the file to write; returns the refusal or empty.
std::string check_output(const std::string& output, std::span<const FileIdentity> inputs, Target& target)
{
    target = follow_symlinks(output);
    const std::string name =
        target.path == output ? in_quotes(output) : in_quotes(output) + " (a symlink to " + in_quotes(target.path) + ")";
    if (target.error != 0) {
        return "cannot write " + name + ": " + std::strerror(target.error);
    }
    if (target.exists) {
        if (!S_ISREG(target.st.st_mode)) {
            return "will not write " + name + ": " + not_regular(target.st.st_mode);
        }
        // Device and inode are compared instead of paths, which also catches hard links and other
        // spellings of the same path.
        for (const FileIdentity& input : inputs) {
            if (input.device == target.st.st_dev && input.inode == target.st.st_ino) {
                return "will not write " + name + ": it is the input " + in_quotes(input.path);
            }
        }
        // Renaming over a file needs only the folder's permission; the
        // file's own says whether the user meant it to be replaced.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
            return "cannot write " + name + ": " + std::strerror(errno);
        }
    }
    // The folder of the resolved file, not of the symlink: the temporary file and the rename
    // happen there.
    const std::string folder = folder_of(target.path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return "cannot write " + name + ": folder " + in_quotes(folder) + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded, so errno says nothing here and the reason is given outright.
        return "cannot write " + name + ": folder " + in_quotes(folder) + ": " + std::strerror(ENOTDIR);
    }
    // Making and renaming an entry takes both write and search permission on the folder.
    // AT_EACCESS tests the effective user, the one the later calls run as.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "cannot write " + name + ": folder " + in_quotes(folder) + ": " + std::strerror(errno);
    }
    return {};
}

// A write may take only part of the bytes, so it goes on from where the last one stopped. On
// false, errno still holds the cause for the caller.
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

InputFile read_input_file(const std::string& path, std::uint64_t limit)
{
    InputFile in;
    in.identity.path = path;
    auto fail = [&](const std::string& why) {
        in.error = "cannot read " + in_quotes(path) + ": " + why;
        in.bytes.clear();
        return in;
    };
    // Look before opening: opening some devices already does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(not_regular(st.st_mode));
    }
    // Non-blocking, in case a FIFO took the file's place since the look.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    // The path may name another file by now, so the test is repeated on the open descriptor, which
    // can no longer change its file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string why = S_ISREG(st.st_mode) ? std::strerror(errno) : not_regular(st.st_mode);
        ::close(fd);
        return fail(why);
    }
    in.identity.device = st.st_dev;
    in.identity.inode = st.st_ino;

    // One byte past the limit is enough to tell "too long" from "just fits". At the largest limit
    // the sum would wrap to 0 and nothing would be read.
    const std::uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
    // Capped, so that a huge file reserves no more than will be read. It is only a hint: the loop
    // reads to the end of the file even if the length has changed.
    in.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), most)));
    std::uint8_t buffer[1 << 16];
    while (in.bytes.size() < most) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, most - in.bytes.size()));
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Copied before close, which may change errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            return fail(why);
        }
        if (n == 0) {
            break;
        }
        in.bytes.insert(in.bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // With a limit of 100, a file of 5000 bytes gives 101 bytes and a size of 5000. Taking the
    // larger value keeps the size above the limit even when the file grew after fstat reported a
    // shorter length.
    in.size = in.bytes.size() > limit ? std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), in.bytes.size())
                                      : in.bytes.size();
    return in;
}

FileIdentity identify_file(const std::string& path)
{
    FileIdentity id;
    id.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

std::string output_refusal(const std::string& output, std::span<const FileIdentity> inputs)
{
    Target target;
    return check_output(output, inputs, target);
}

std::string write_output_file(const std::string& output, std::span<const FileIdentity> inputs,
                              std::span<const std::uint8_t> bytes)
{
    Target target;
    // Checked again even after output_refusal, as the files may have changed since; this call also
    // fills the target used below.
    if (std::string refusal = check_output(output, inputs, target); !refusal.empty()) {
        return refusal;
    }
    auto fail = [&](int error) { return "cannot write " + in_quotes(output) + ": " + std::strerror(error); };
    mode_t mode = 0;
    if (target.exists) {
        // Keeps the permission, set-id and sticky bits and drops the file type.
        mode = target.st.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is put back at once. With 022 a new file
        // gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Beside the target, so both are on one file system and the rename needs no copy. mkstemp puts
    // the final name into this string, which the rename and the unlink then use.
    std::string temp = target.path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return fail(errno);
    }
    // mkstemp makes the file private; give it the mode the output has.
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !write_all(fd, bytes)) {
        error = errno;
    }
    // Closing can report a write error that was held back, so it comes before the rename. The
    // descriptor is closed after a failure too, and the first error is the one kept.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // Until this step the old file is untouched; the rename swaps in the complete new one at once.
    if (error == 0 && std::rename(temp.c_str(), target.path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        // The saved number is passed on, because unlink may have changed errno.
        return fail(error);
    }
    return {};
}

bool looks_like_elf(std::span<const std::uint8_t> bytes)
{
    // The length test comes first, so that shorter input is never read past its end.
    return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

}  // namespace image
