// The board-sim command: its options, the console on standard output, the
// summary and the exit status scripts rely on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/sim/sim_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/output_path_table.h"
#include "tests/support/path_state.h"

namespace {

using testsupport::run_command;

// The command line that runs board-sim with its standard output in out; the
// summary on standard error is what run_command captures. Killed after 10 s
// should it block.
std::string board_sim(const std::string& args, const std::string& out = "/dev/null") {
  // The redirection sits inside the braces, so it takes standard output only and leaves standard
  // error to the caller. The shell needs the semicolon before the closing brace. Both strings are
  // pasted in unquoted, so args splits into words, and a caller whose paths may hold spaces must
  // quote them itself.
  return "{ " + testsupport::within_seconds(BOARD_SIM) + " " + args + " >" + out + "; }";
}

TEST(BoardSimCli, KernelReachedCleanlyExitsZeroAndReportsTheRegisters) {
  testsupport::TempDir dir("board-sim");
  const auto report = (dir / "r.json").string();
  // The values cover the accepted notations: hexadecimal with either case of prefix and digits,
  // and plain decimal. 305419896 is 0x12345678 in decimal, so a0 and a1 must come out equal.
  const auto r = run_command(board_sim("--a0 0x12345678 --a1 305419896 --a2 0XABCDEF01 --a3 7 --status 0x1000ff00 "
                                       "--stop-at-kernel --report " + report + " " + simtest::fixture("kernel_flushed")));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("board-sim: outcome kernel at 0x80001000"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("no violations"), std::string::npos);
  // The report is read back as JSON, where registers are numbers and not text, so they compare
  // directly with the values given above.
  const auto j = nlohmann::json::parse(testsupport::read_file(report));
  EXPECT_EQ(j["outcome"], "kernel");
  EXPECT_EQ(j["kernel_entry"]["a0"], 0x12345678u);
  EXPECT_EQ(j["kernel_entry"]["a1"], 305419896u);
  EXPECT_EQ(j["kernel_entry"]["a2"], 0xABCDEF01u);
  EXPECT_EQ(j["kernel_entry"]["a3"], 7u);
  EXPECT_EQ(j["kernel_entry"]["status"], 0x1000FF00u);
}

TEST(BoardSimCli, EveryOtherEndExitsNonZeroAndSaysWhy) {
  // Each row must exit with 1, even uart_ok, which breaks no rule: a halt is not the kernel's
  // entry, and only that counts as success. The options matter as much as the fixture.
  // uart_whole_word runs out of budget by default but halts when input is turned off or comes only
  // after 100 reads.
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {simtest::fixture("kernel_unflushed"), "coherence: fetch at 0x80001000"},
      {simtest::fixture("uart_ok"), "outcome halt at"},
      {simtest::fixture("fault_break"), "outcome fault at"},
      {"--budget 1000 " + simtest::fixture("loop_forever"), "outcome budget at"},
      {"--ram 16 " + simtest::fixture("fault_load_ram_end"), "outcome fault at"},
      {"--budget 100000 " + simtest::fixture("uart_whole_word"), "outcome budget at"},
      {"--budget 100000 --no-uart-input " + simtest::fixture("uart_whole_word"), "outcome halt at"},
      {"--budget 100000 --uart-input-after 100 " + simtest::fixture("uart_whole_word"), "outcome halt at"},
      // The very first fetch faults, before any block has run.
      {"--raw 0x80001002 " + simtest::probe_bin(),
       "outcome fault at 0x80001002: CPU exception 12 (address error on load or fetch) at the entry 0x80001002\n"},
  };
  for (const auto& c : cases) {
    const auto r = run_command(board_sim(c.args));
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // The closing verdict is checked besides the status, so that a reader of the log sees the
    // failure too.
    EXPECT_NE(r.output.find("board-sim: FAILED"), std::string::npos);
  }
  // The same image passes once the cache model is off.
  EXPECT_EQ(run_command(board_sim("--no-cache-model " + simtest::fixture("kernel_unflushed"))).status, 0);
}

TEST(BoardSimCli, ConsoleBytesGoToStandardOutputUnchanged) {
  testsupport::TempDir dir("board-sim");
  const auto out = (dir / "console").string();
  // The status is left unchecked on purpose, since this run ends in a halt and so exits with 1.
  // Only the bytes in the file matter here.
  run_command(board_sim(simtest::fixture("uart_ok"), out));
  EXPECT_EQ(testsupport::read_file(out), (testsupport::Bytes{'o', 'k', '\n'}));
  // A raw image, placed and entered at the address given.
  const auto r = run_command(board_sim("--raw 0x80001000 --a2 0xC0FFEE " + simtest::probe_bin(), out));
  const auto text = testsupport::read_file(out);
  // The file comes back as bytes and is turned into a string for the text searches below. The
  // shell empties the file when it redirects again, so only the second run's output is in it.
  const std::string line(text.begin(), text.end());
  // Searching backwards from position 0 can match only at the start, so nothing may come before
  // the probe's line. Arguments not given on the command line show their defaults, such as
  // a0a0a0a0, and a2 shows the value given.
  EXPECT_EQ(line.rfind("probe: a0=a0a0a0a0 a1=a1a1a1a1 a2=00c0ffee a3=a3a3a3a3 ", 0), 0u) << line;
  EXPECT_NE(line.find(" checksum=ok\n"), std::string::npos) << line;
}

TEST(BoardSimCli, ExpectKernelAndLoadAt) {
  testsupport::TempDir dir("board-sim");
  const auto want = dir / "kernel.bin";
  testsupport::write_file(want, {0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0});
  EXPECT_EQ(run_command(board_sim("--expect-kernel " + want.string() + " " + simtest::fixture("kernel_flushed"))).status, 0);
  // Differs from the loaded kernel in the fourth byte, 0x11 for 0x10, hence offset 0x3 below. The
  // file is also shorter than before, so the first three bytes match and the mismatch is its last
  // byte.
  testsupport::write_file(want, {0xFF, 0xFF, 0x00, 0x11});
  const auto r = run_command(board_sim("--expect-kernel " + want.string() + " " + simtest::fixture("kernel_flushed")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("at offset 0x3 "), std::string::npos) << r.output;

  const auto moved = run_command(board_sim("--load-at 0x80400000 " + simtest::fixture("halt")));
  // Only the text is compared, because a halt exits with 1 wherever the image lies. The loop is
  // 0x10 into the image.
  EXPECT_NE(moved.output.find("halt loop at 0x80400010"), std::string::npos) << moved.output;
}

TEST(BoardSimCli, BadCommandLinesExitTwo) {
  // In order: no image, an unknown option, a number with trailing letters, a value one above the
  // largest 32-bit number, a negative budget, an option without its value, an image that does not
  // exist, a negative read count and a board without RAM.
  for (const std::string& args : {std::string(""), std::string("--a4 1 x.elf"), std::string("--a0 12z x.elf"),
                                 std::string("--a0 0x100000000 x.elf"), std::string("--budget -5 x.elf"),
                                 std::string("--ram"), std::string("/nonexistent.elf"), std::string("--uart-input-after -1 x.elf"),
                                 std::string("--ram 0 ") + simtest::fixture("halt")}) {
    const auto r = run_command(board_sim(args));
    // Bad usage has its own status, so a script can tell it from a run that took place and failed,
    // which gives 1.
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
  }
}

// Files board-sim cannot use are refused at once, before any is read whole
// or waited on: exit status 2 and one line saying why.
TEST(BoardSimCli, RefusesFilesItCannotUse) {
  testsupport::TempDir dir("board-sim-inputs");
  const std::string d = dir.path().string();
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A command
  // that tried it would hang until its time limit and miss the expected status.
  testsupport::make_fifo(dir / "fifo");
  std::filesystem::create_directory(dir / "folder");
  // Twice the 1 MiB that the rows below allow with their RAM option: 2097152 bytes against
  // 1048576.
  testsupport::make_sparse_file(dir / "two-mib", 2u << 20);
  // Sparse, so the size is only nominal and takes almost no disk space. Reading such a file whole
  // would exhaust memory or time.
  testsupport::make_sparse_file(dir / "one-tib", 1ull << 40);
  const std::string elf = simtest::fixture("kernel_flushed");
  // The rows send unusable files through each way in: as the ELF image, as a raw image, as the
  // expected kernel and as the symbol file. For the last two the image itself is usable, so the
  // refusal can only concern the other file.
  const struct {
    std::string args, message;
  } cases[] = {
      {"/dev/zero", "cannot read '/dev/zero': it is a character device, not a regular file"},
      {d + "/fifo", "cannot read '" + d + "/fifo': it is a FIFO, not a regular file"},
      {d + "/folder", "cannot read '" + d + "/folder': it is a directory, not a regular file"},
      {"--raw 0x80001000 " + d + "/fifo", "cannot read '" + d + "/fifo': it is a FIFO, not a regular file"},
      {"--expect-kernel /dev/zero " + elf, "cannot read '/dev/zero': it is a character device, not a regular file"},
      {"--symbols " + d + "/fifo " + elf, "cannot read '" + d + "/fifo': it is a FIFO, not a regular file"},
      {"--ram 1 " + d + "/two-mib", "'" + d + "/two-mib' is 2097152 bytes, more than the 1048576 the board can use"},
      {"--ram 1 --raw 0x80000000 " + d + "/two-mib",
       "'" + d + "/two-mib' is 2097152 bytes, more than the 1048576 the board can use"},
      // Read only up to the limit, yet refused with its whole size.
      {"--ram 1 " + d + "/one-tib", "'" + d + "/one-tib' is 1099511627776 bytes, more than the 1048576 the board can use"},
  };
  // Taken after the test's own files are made, so the comparison at the end shows only what the
  // commands changed.
  const auto before = testsupport::snapshot(dir.path());
  for (const auto& c : cases) {
    const auto r = run_command(board_sim(c.args));
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    // Only the first line is compared, but in full. If the output has no line break, the whole of
    // it is taken.
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "board-sim: " + c.message) << c.args;
  }
  EXPECT_EQ(testsupport::snapshot(dir.path()), before);
}

TEST(BoardSimCli, ReportPathsItRefusesAndWritesThrough) {
  // The shared table supplies the paths, and the two functions adapt it to this command: one puts
  // a usable image at a given path, the other builds the command line. kernel_flushed serves as
  // input because it succeeds, so a failure comes from the report path.
  testsupport::expect_output_path_table(
      {"board-sim", 2,
       [](const std::filesystem::path& p) { std::filesystem::copy_file(simtest::fixture("kernel_flushed"), p); },
       [](const std::filesystem::path& in, const std::filesystem::path& out) {
         // Quoted, unlike elsewhere in these tests, so that the shell keeps paths with spaces as
         // one word each.
         return board_sim("--stop-at-kernel --report '" + out.string() + "' '" + in.string() + "'");
       }});
}

}  // namespace
