// What a folder holds, entry by entry and without following symlinks, to see
// that a refused run changed nothing; and the odd files a user may name.
#pragma once

#include "tests/support/files.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace testsupport {

struct PathState {
    char type = '-';  // 'f' file, 'd' folder, 'l' symlink, 'p' FIFO, 'c' / 'b' device, 's' socket, '-' nothing
    unsigned mode = 0;               // permission bits
    std::uintmax_t inode = 0;
    std::uintmax_t device_number = 0;  // of a device node
    std::string link;                  // where a symlink points
    std::uintmax_t size = 0;           // of a regular file
    Bytes content;                     // of a regular file of at most 64 MiB
    bool operator==(const PathState&) const = default;
};
void PrintTo(const PathState& state, std::ostream* out);

PathState path_state(const std::filesystem::path& path);

// Every entry under DIR by its path relative to DIR.
using Snapshot = std::map<std::string, PathState>;
Snapshot snapshot(const std::filesystem::path& dir);

bool running_as_root();

// COMMAND run as a user who has only the file permissions (nobody) when the
// tests run as root, who may write any file; COMMAND itself otherwise.
std::string as_plain_user(const std::string& command);

void make_fifo(const std::filesystem::path& path);
void make_socket(const std::filesystem::path& path);
// A character device node like /dev/null (needs root).
void make_null_device(const std::filesystem::path& path);

// A file of SIZE bytes that reads as zeros without taking disk space.
void make_sparse_file(const std::filesystem::path& path, std::uintmax_t size);

// COMMAND with a hard time limit, for tools that must not block.
std::string within_seconds(const std::string& command, int seconds = 10);

}  // namespace testsupport
