// probe-pad IN OUT [SIZE]: the probe kernel IN (raw, sealed or padded) as a
// sealed image OUT, padded with real MIPS code to SIZE bytes (decimal or
// 0x-hex; without SIZE: the probe's own code, unpadded). OUT is rewritten only
// when its bytes change.
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "probe/probe_image.h"
#include "sim/elf32.h"

namespace {

std::uint32_t parse_size(const std::string& text) {
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  std::size_t used = 0;
  unsigned long long v = 0;
  try {
    v = std::stoull(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() - (hex ? 2 : 0) || text[0] == '-' || v > 0xFFFFFFFFull)
    throw std::runtime_error("not a size: " + text);
  return std::uint32_t(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: probe-pad IN OUT [SIZE]\n";
    return 2;
  }
  try {
    const probe::Bytes in = sim::read_binary_file(argv[1]);
    probe::Bytes out;
    if (argc == 4) {
      out = probe::pad_probe(in, parse_size(argv[3]), probe::padding_code());
    } else {
      out = probe::probe_code(in);
      probe::seal(out);
    }
    probe::Bytes old;
    try {
      old = sim::read_binary_file(argv[2]);
    } catch (const std::exception&) {
    }
    if (old != out) {
      std::FILE* f = std::fopen(argv[2], "wb");
      if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
        throw std::runtime_error(std::string("cannot write ") + argv[2]);
    }
  } catch (const std::exception& e) {
    std::cerr << "probe-pad: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
