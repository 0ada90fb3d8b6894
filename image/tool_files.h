// The files a user names on a host tool's command line are theirs. Inputs:
// regular files only, read no further than the tool's limit allows. Outputs:
// never an input, a device, a FIFO, a directory or a file the user could not
// write; written through a temporary file in the output's folder and renamed
// over it, so that a failure leaves nothing half-written. Every message is
// one sentence naming the path, for the tool to print after its own name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace image {

// Which file a path named when it was read, to know it again as an output.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // as the user gave it
};

struct InputFile {
    std::string error;                // why the file was not read; empty when it was
    std::vector<std::uint8_t> bytes;  // the file, or its first limit + 1 bytes
    std::uint64_t size = 0;           // the whole file's length, beyond the limit when bytes is cut
    FileIdentity identity;
};

// Reads the regular file at PATH. Of a file longer than LIMIT only LIMIT + 1
// bytes are read, enough to refuse it without holding it. A FIFO, device or
// directory is refused without waiting for or reading any byte.
InputFile read_input_file(const std::string& path, std::uint64_t limit);

// The file PATH names, through symlinks; one that matches no file when
// there is none.
FileIdentity identify_file(const std::string& path);

// Why OUTPUT cannot be written: it is (or, through symlinks, names) one of
// INPUTS, something other than a regular file, or a file the user may not
// write, or its folder is missing or not writable. Empty when it can be.
// A symlink is followed: the file it points to is the one written, and one
// that points to nothing yet is written as a new file there.
std::string output_refusal(const std::string& output, std::span<const FileIdentity> inputs);

// Checks OUTPUT as output_refusal does, then writes BYTES to a temporary file
// beside the file OUTPUT names and renames it over that file, with the mode
// the replaced file had (a new file gets 0666 less the umask). Returns the
// refusal or the failure; empty on success. On failure nothing at OUTPUT has
// changed and no temporary file is left.
std::string write_output_file(const std::string& output, std::span<const FileIdentity> inputs,
                              std::span<const std::uint8_t> bytes);

// True when BYTES begin with the ELF magic number.
bool looks_like_elf(std::span<const std::uint8_t> bytes);

}  // namespace image
