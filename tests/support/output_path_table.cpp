/*
 * Runs a tool against a table of awkward output paths and checks that it either refuses with an
 * exact message and changes nothing, or writes just the one file it should. A first run to an
 * ordinary path gives the content and mode that successful rows are compared with. Each row then
 * gets its own folder, with snapshots taken before and after the run to reveal any other change.
 */
#include "tests/support/output_path_table.h"

#include "tests/support/path_state.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// One case: make sets up the path, and the remaining fields say how to run the tool and what to
// expect. A row has either a message or a written file; the check branches on message being null.
struct Row {
    const char* name;
    // Makes what the output path names in DIR; returns the output path.
    fs::path (*make)(const fs::path& dir, const fs::path& input);
    // {dir} and {in} stand for the folder and the input; nullptr for a run
    // that writes WRITTEN (relative to the folder) instead.
    const char* message;
    // The name is the file the data ends up in, not the output path: for a symlink it is the
    // link's target.
    const char* written = nullptr;
    unsigned kept_mode = 0;  // the written file's mode; 0: a new file's
    bool plain_user = false;  // root may write any file
    bool needs_root = false;  // mknod
};

void write_old(const fs::path& path, unsigned mode)
{
    // The mode is set after writing, since 0444 set first would stop an ordinary user's write.
    // Setting it explicitly also makes it independent of the umask.
    write_file(path, {'o', 'l', 'd'});
    fs::permissions(path, fs::perms(mode));
}

const Row rows[] = {
    {"the input by name", [](const fs::path&, const fs::path& in) { return in; },
     "will not write '{in}': it is the input '{in}'"},
    {"the input by hard link",
     [](const fs::path& dir, const fs::path& in) {
         fs::create_hard_link(in, dir / "out");
         return dir / "out";
     },
     "will not write '{dir}/out': it is the input '{in}'"},
    {"the input through a symlink",
     [](const fs::path& dir, const fs::path& in) {
         fs::create_symlink(in, dir / "out");
         return dir / "out";
     },
     "will not write '{dir}/out' (a symlink to '{in}'): it is the input '{in}'"},
    {"a read-only file in a folder anyone may write",
     [](const fs::path& dir, const fs::path&) {
         write_old(dir / "out", 0444);
         // The folder is opened to everyone so that the file's own mode is what causes the
         // refusal.
         fs::permissions(dir, fs::perms::all);
         return dir / "out";
     },
     "cannot write '{dir}/out': Permission denied", nullptr, 0, true},
    {"a FIFO",
     [](const fs::path& dir, const fs::path&) {
         make_fifo(dir / "out");
         return dir / "out";
     },
     "will not write '{dir}/out': it is a FIFO, not a regular file"},
    {"a socket",
     [](const fs::path& dir, const fs::path&) {
         make_socket(dir / "out");
         return dir / "out";
     },
     "will not write '{dir}/out': it is a socket, not a regular file"},
    {"a device node",
     [](const fs::path& dir, const fs::path&) {
         make_null_device(dir / "out");
         return dir / "out";
     },
     "will not write '{dir}/out': it is a character device, not a regular file", nullptr, 0, false, true},
    {"a directory",
     [](const fs::path& dir, const fs::path&) {
         fs::create_directory(dir / "out");
         // A file inside lets the snapshots show that the directory's contents survive too.
         write_old(dir / "out" / "kept", 0644);
         return dir / "out";
     },
     "will not write '{dir}/out': it is a directory, not a regular file"},
    {"a missing folder", [](const fs::path& dir, const fs::path&) { return dir / "missing" / "out"; },
     "cannot write '{dir}/missing/out': folder '{dir}/missing': No such file or directory"},
    {"a folder the user may not write",
     [](const fs::path& dir, const fs::path&) {
         fs::create_directory(dir / "locked");
         // Mode 0555 lets the folder be searched but not written, so creating the file is what
         // fails.
         fs::permissions(dir / "locked", fs::perms(0555));
         return dir / "locked" / "out";
     },
     "cannot write '{dir}/locked/out': folder '{dir}/locked': Permission denied", nullptr, 0, true},
    {"a symlink into a missing folder",
     [](const fs::path& dir, const fs::path&) {
         fs::create_symlink(dir / "missing" / "out", dir / "out");
         return dir / "out";
     },
     "cannot write '{dir}/out' (a symlink to '{dir}/missing/out'): folder '{dir}/missing': No such file or directory"},
    {"a symlink to a file",
     [](const fs::path& dir, const fs::path&) {
         // The expected mode is 0640 again afterwards: writing through the link must keep the mode
         // of the file that was there.
         write_old(dir / "target", 0640);
         fs::create_symlink(dir / "target", dir / "out");
         return dir / "out";
     },
     nullptr, "target", 0640},
    {"a dangling relative symlink",
     [](const fs::path& dir, const fs::path&) {
         // A relative target is resolved from the link's folder, not from the working directory,
         // so the new file must appear as "absent" beside the link.
         fs::create_symlink("absent", dir / "out");
         return dir / "out";
     },
     nullptr, "absent"},
};

// Puts the real paths into a row's message: with the folder /tmp/x, '{dir}/out' becomes
// '/tmp/x/out'.
std::string fill(std::string text, const fs::path& dir, const fs::path& input)
{
    for (const auto& [key, value] : {std::pair{std::string("{dir}"), dir.string()}, {"{in}", input.string()}}) {
        // The search starts again from the front after each replacement, so it ends only if the
        // inserted path does not itself contain the placeholder.
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

}  // namespace

void expect_output_path_table(const OutputTool& tool)
{
    // What a run to an ordinary new path writes.
    TempDir reference_dir(tool.name + "-reference");
    tool.make_input(reference_dir / "in");
    const auto reference_run = run_command(tool.command(reference_dir / "in", reference_dir / "out"));
    // The rows need this run as their yardstick, so a failure here ends the whole table.
    ASSERT_EQ(reference_run.status, 0) << reference_run.output;
    const PathState reference = path_state(reference_dir / "out");
    ASSERT_EQ(reference.type, 'f');

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && !running_as_root()) {
            // A row that cannot run is noted and passed over; skipping through the test framework
            // would drop the remaining rows as well.
            std::printf("[ NOTE     ] %s: row \"%s\" needs root (mknod); not run\n", tool.name.c_str(), row.name);
            continue;
        }
        TempDir dir(tool.name + "-output");
        const fs::path input = dir / "in";
        tool.make_input(input);
        const fs::path output = row.make(dir.path(), input);
        // Taken after make and the input are done, so that any difference later comes from the
        // tool.
        Snapshot before = snapshot(dir.path());
        const std::string command = tool.command(input, output);
        const auto run = run_command(row.plain_user ? as_plain_user(command) : command);
        Snapshot after = snapshot(dir.path());
        if (row.message != nullptr) {
            EXPECT_EQ(run.status, tool.refusal_status) << run.output;
            // The comparison is exact, so an extra warning or a missing newline fails the row too.
            EXPECT_EQ(run.output, tool.name + ": " + fill(row.message, dir.path(), input) + "\n");
            // A refused run must not leave a temporary file or a changed mode behind.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        // A copy, because the entry is erased from the snapshot below.
        const PathState written = after[row.written];
        EXPECT_EQ(written.type, 'f');
        // A new file's mode depends on the umask, so it is compared with the reference run and not
        // with a constant.
        EXPECT_EQ(written.mode, row.kept_mode != 0 ? row.kept_mode : reference.mode);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both contents.
        EXPECT_TRUE(written.content == reference.content);
        // Everything else, the symlink first, as it was.
        after.erase(row.written);
        // For the dangling link there is no earlier entry, and erasing a missing name does
        // nothing.
        before.erase(row.written);
        EXPECT_EQ(after, before);
    }
}

}  // namespace testsupport
