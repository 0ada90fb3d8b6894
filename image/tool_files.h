// File handling shared by the host image tools: whole-file reads with a
// readable reason on failure, and atomic writes, so a failed step never
// leaves a partial output behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image {

// Reads PATH into OUT. Returns an empty string on success, otherwise the
// reason (e.g. "No such file or directory").
std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);

// Writes BYTES to a temporary file beside PATH and renames it onto PATH.
// Returns an empty string on success, otherwise the reason; on failure
// nothing new is left at PATH or beside it.
std::string write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// True when BYTES begin with the ELF magic number.
bool looks_like_elf(std::span<const std::uint8_t> bytes);

}  // namespace image
