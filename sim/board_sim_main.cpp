// board-sim: boots an image on the simulated board. The console bytes go to
// standard output exactly as they reach the line; a short summary goes to
// standard error. Exit status 0 only when the run reached the kernel (or the
// probe kernel's normal end) with no violation; 1 for any other end; 2 when
// the command line or the image cannot be used.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/tool_files.h"
#include "sim/board.h"
#include "sim/elf32.h"

namespace {

// The budget, region size and rate per byte are put in from the constants, so the help text
// follows them. The other defaults (256, 3 and 1) are typed by hand here and have to be changed
// together with BoardConfig.
const std::string usage =
    "usage: board-sim [options] IMAGE.elf\n"
    "  --a0 V --a1 V --a2 V --a3 V  the boot firmware's argument words\n"
    "  --status V                   CP0 Status at entry\n"
    "  --ram MIB                    RAM size (default 256)\n"
    "  --budget N                   instruction budget; the default, " + std::to_string(sim::default_budget) +
    ", is a boot of\n"
    "                               the largest kernel (" + std::to_string(KERNEL_REGION_LIMIT) + " bytes) at " +
    std::to_string(sim::worst_boot_instructions_per_byte) + " a byte, and half again\n"
    "  --load-at ADDR               place the segment at ADDR instead of its own address\n"
    "  --raw ADDR                   IMAGE is a raw binary: place it at ADDR and enter there\n"
    "  --symbols ELF                symbolled ELF for per-function instruction counts\n"
    "  --expect-kernel FILE         compare the kernel region with FILE at kernel entry\n"
    "  --stop-at-kernel             end the run at the kernel's first instruction\n"
    "  --no-cache-model             run without the cache coherence model (faster)\n"
    "  --uart-busy-reads N          line-status reads per character time (default 3)\n"
    "  --uart-input-after N         line-status reads before a stray byte arrives on the\n"
    "                               receive side, a second one a character time later\n"
    "                               (default 1)\n"
    "  --no-uart-input              no stray input: the receive line stays quiet\n"
    "  --report FILE                write the JSON report to FILE\n"
    "numbers are decimal or 0x-hex\n";

// A type of its own lets main tell a bad command line, which is answered with the usage text, from
// a file or board error, which is not.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses one option value up to max inclusive and throws UsageError, naming the option, for
// anything it refuses. The base comes from the 0x test alone, so "010" is ten and not octal eight.
uint64_t number(const std::string& option, const std::string& text, uint64_t max) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t used = 0;
  uint64_t v = 0;
  try {
    // stoull would accept "-1" and wrap it round to a huge value, so text that begins with a sign
    // is turned away first.
    if (text.empty() || text[0] == '-' || text[0] == '+') throw std::invalid_argument(text);
    v = std::stoull(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
  } catch (const std::exception&) {
    // stoull throws both for text without digits and for a value beyond 64 bits. Zero characters
    // used stands for either, so the one test below reports them all.
    used = 0;
  }
  // All the text must have been consumed: "0x1F" uses 2 characters of 4 less the prefix and
  // passes, while "12k" uses 2 of 3 and is refused.
  if (used == 0 || used != text.size() - (hex ? 2 : 0) || v > max)
    throw UsageError(option + ": not a number in range: " + text);
  return v;
}

std::string hex(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "0x%08x", v);
  return t;
}

// Only reads the finished report. Sections with nothing to tell, such as the kernel entry of a run
// that never got there, are left out.
void summarize(const sim::Report& r, double seconds) {
  std::ostream& e = std::cerr;
  e << "board-sim: outcome " << sim::outcome_name(r.outcome) << " at " << hex(r.pc) << ": " << r.detail << "\n";
  e << "board-sim: " << r.instructions << " instructions";
  // A run too short for the clock to measure gives zero seconds, and the rate is then skipped
  // rather than divided by zero. 300,000,000 instructions in 2 s print as 150 M/s, with the
  // fraction cut off.
  if (seconds > 0)
    e << " in " << seconds << " s (" << uint64_t(double(r.instructions) / seconds / 1e6) << " M/s)";
  e << "\n";
  if (r.kernel_entry) {
    const auto& k = *r.kernel_entry;
    // In the o32 numbering registers 4 to 7 are a0 to a3 and 29 is sp.
    e << "board-sim: kernel entered at " << hex(k.pc) << " with a0 " << hex(k.gpr[4]) << " a1 " << hex(k.gpr[5])
      << " a2 " << hex(k.gpr[6]) << " a3 " << hex(k.gpr[7]) << " sp " << hex(k.gpr[29]) << " status "
      << hex(k.status) << "\n";
  }
  // The all-ones value means sp was never sampled at the link base, so there is no minimum to
  // print.
  if (r.min_sp != 0xFFFFFFFF) e << "board-sim: lowest sp at the link base " << hex(r.min_sp) << "\n";
  std::map<uint32_t, uint64_t> ops;
  uint64_t syncs = 0;
  // The conditional yields the counter itself, so += 1 lands in the one chosen. For a sync,
  // ops[c.op] is not evaluated, which keeps its stype from appearing as a cache op. A cache op
  // seen for the first time starts at zero.
  for (const auto& c : r.cache_trace) (c.kind == sim::CacheEvent::sync ? syncs : ops[c.op]) += 1;
  if (!ops.empty() || syncs) {
    e << "board-sim: cache ops:";
    for (auto [op, n] : ops) {
      char name[8];
      std::snprintf(name, sizeof name, "0x%02x", op);
      e << " op " << name << " x" << n;
    }
    e << ", syncs " << syncs << "\n";
  }
  for (const auto& [name, n] : r.function_instructions) e << "board-sim:   " << n << "\t" << name << "\n";
  if (r.violations.empty()) {
    e << "board-sim: no violations\n";
  } else {
    e << "board-sim: " << r.violations.size() << " violation(s):\n";
    for (const auto& v : r.violations) e << "board-sim:   " << v << "\n";
  }
}

// Parses the whole command line before opening any file, then prepares the board, runs it and
// hands out the results. The return value is the exit status of a finished run or of --help; what
// stops it earlier leaves as an exception for main.
int run(int argc, char** argv) {
  sim::BoardConfig cfg;
  std::string image, report_path, expect_kernel;
  std::optional<uint32_t> raw_at;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves the loop's own i past it, so a value is not seen again as
    // an option or image. With "--ram 64" at i = 1 it returns argv[2] and the loop goes on at 3.
    // It must be called once per option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    // The digit is the index into args: "--a2" sets args[2]. The length test keeps longer options
    // that start with "--a" out of this branch.
    if (a.size() == 4 && a.rfind("--a", 0) == 0 && a[3] >= '0' && a[3] <= '3')
      cfg.args[size_t(a[3] - '0')] = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--status")
      cfg.status = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--ram")
      cfg.ram_mib = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--budget")
      cfg.budget = number(a, value(), UINT64_MAX);
    else if (a == "--load-at")
      cfg.load_at = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--raw")
      raw_at = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--symbols")
      cfg.symbols = value();
    else if (a == "--expect-kernel")
      expect_kernel = value();
    else if (a == "--stop-at-kernel")
      cfg.stop_at_kernel = true;
    else if (a == "--no-cache-model")
      cfg.cache_model = false;
    else if (a == "--uart-busy-reads")
      cfg.uart_busy_reads = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--uart-input-after")
      cfg.uart_input_after_reads = uint32_t(number(a, value(), 0xFFFFFFFF));
    else if (a == "--no-uart-input")
      cfg.uart_input_after_reads.reset();
    else if (a == "--report")
      report_path = value();
    else if (a == "--help" || a == "-h") {
      // Help ends the program with status 0 at once. Arguments after it are not looked at, but a
      // bad one before it has already thrown.
      std::cout << usage;
      return 0;
    } else if (!a.empty() && a[0] == '-')
      throw UsageError("unknown option " + a);
    else if (image.empty())
      image = a;
    else
      throw UsageError("more than one image given");
  }
  if (image.empty()) throw UsageError("no image given");

  // No file the board reads can be longer than its RAM; reading stops there.
  const uint64_t ram_bytes = uint64_t{cfg.ram_mib} << 20;
  // The bytes have to be in cfg before the board is built, because Board takes its configuration
  // by value. At the default 256 MiB the limit is 268,435,456 bytes.
  if (!expect_kernel.empty()) cfg.expect_kernel = sim::read_binary_file(expect_kernel, ram_bytes);
  // The identities of the input files are collected once, and the same list serves the check
  // before the run and the write after it.
  std::vector<image::FileIdentity> inputs = {image::identify_file(image)};
  for (const std::string* input : {&cfg.symbols, &expect_kernel})
    if (!input->empty()) inputs.push_back(image::identify_file(*input));
  // Refused before the run rather than after it.
  if (!report_path.empty())
    if (std::string refusal = image::output_refusal(report_path, inputs); !refusal.empty())
      throw std::runtime_error(refusal);

  sim::Board board(cfg);
  // A raw binary carries no entry address, so the place it is written to is also where execution
  // starts.
  if (raw_at) {
    board.write(*raw_at, sim::read_binary_file(image, ram_bytes));
    board.set_entry(*raw_at);
  } else {
    board.load_elf(image);
  }
  // The clock covers run() alone, leaving file reading and board set-up out of the reported rate.
  // A steady clock is not disturbed by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  const sim::Report r = board.run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The console text goes out first, so it is shown even when writing the report then fails.
  std::cout.write(r.console.data(), std::streamsize(r.console.size()));
  std::cout.flush();
  if (!report_path.empty()) {
    const std::string json = sim::to_json(r).dump(2) + "\n";
    const std::string error = image::write_output_file(
        report_path, inputs, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    // A report that cannot be written ends the program with status 2 and without a summary, even
    // if the boot itself succeeded.
    if (!error.empty()) throw std::runtime_error(error);
  }
  summarize(r, seconds);
  const bool ok = r.outcome == sim::Outcome::kernel && r.violations.empty();
  std::cerr << "board-sim: " << (ok ? "ok" : "FAILED") << "\n";
  return ok ? 0 : 1;
}

}  // namespace

// UsageError derives from runtime_error, so its handler must stand before the general one, which
// would otherwise catch it and drop the usage text. Both handlers fall through to status 2.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "board-sim: " << e.what() << "\n" << usage;
  } catch (const std::exception& e) {
    std::cerr << "board-sim: " << e.what() << "\n";
  }
  return 2;
}
