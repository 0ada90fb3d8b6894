// image/link-image given bad inputs and bad places to write: one line of its
// own for each, nothing changed; and symlinked outputs written through.
#include "tests/support/files.h"
#include "tests/support/image_link.h"
#include "tests/support/path_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::TempDir;

// The paths of one run; the payload's bytes do not matter to the link step.
struct Paths {
    fs::path dir, out, payload, object, wrap;
};

Paths paths_in(const TempDir& dir)
{
    const fs::path d = fs::canonical(dir.path());  // link-image names its outputs' real paths
    testsupport::write_file(d / "payload.lzma", Bytes(64, 0x5D));
    // The output folder is only named here, not created. The reference run leaves creating it to
    // link-image, while expect_rows creates it for each row.
    return {d, d / "out", d / "payload.lzma", testsupport::target_object("image_fixture_entry"), WRAP_ELF};
}

std::string command(const Paths& p)
{
    // The paths stand in single quotes for the shell, so none of them may contain a single quote
    // itself.
    return testsupport::within_seconds(std::string(LINK_IMAGE) + " -o '" + p.out.string() + "' -p '" +
                                       p.payload.string() + "' -w '" + p.wrap.string() + "' '" + p.object.string() +
                                       "'");
}

std::string fill(std::string text, const fs::path& dir)
{
    // Each search starts again from the beginning and replaces the five characters of "{dir}",
    // until none are left; a message may name the folder several times. The folder's own path must
    // not contain "{dir}", or the loop would not end.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
        text.replace(at, 5, dir.string());
    }
    return text;
}

// A row expects either a refusal, with message set, or a successful link, with message null and
// written naming the file that receives the ELF. The setup lambdas capture nothing, so they
// convert to plain function pointers and work only through the Paths they are given.
struct Row {
    const char* name;
    // Changes the paths of the run or puts something in their way.
    void (*make)(Paths& p);
    const char* message;  // {dir} for the folder; nullptr: the run writes WRITTEN
    const char* written = nullptr;
    unsigned kept_mode = 0;   // the written file's mode; 0: a new file's
    // Set for rows that rely on permission bits, which would not stop a run as root.
    bool plain_user = false;  // root may read and write any file
    bool needs_root = false;  // mknod
};

// Runs each row in a fresh folder and compares the folder's state before and after. A refused run
// must leave it unchanged; a successful one may add or change only the expected outputs.
void expect_rows(const char* tag, std::span<const Row> rows)
{
    // An undisturbed link into a folder that does not exist yet supplies the content and the
    // new-file mode that successful rows are measured against.
    TempDir reference_dir("link-image-reference");
    const Paths reference_paths = paths_in(reference_dir);
    const auto reference_run = testsupport::run_command(command(reference_paths));
    ASSERT_EQ(reference_run.status, 0) << reference_run.output;
    const auto reference = testsupport::path_state(reference_paths.out / "loader.elf");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && !testsupport::running_as_root()) {
            std::printf("[ NOTE     ] link-image: row \"%s\" needs root (mknod); not run\n", row.name);
            continue;
        }
        TempDir dir(tag);
        Paths p = paths_in(dir);
        // Created before make runs, so that a row can remove the folder, change its mode or put
        // something into it.
        fs::create_directory(p.out);
        row.make(p);
        // Taken after make, so the obstacles a row sets up count as the starting state and only
        // what link-image does shows as a difference.
        auto before = testsupport::snapshot(p.dir);
        const auto run =
            testsupport::run_command(row.plain_user ? testsupport::as_plain_user(command(p)) : command(p));
        auto after = testsupport::snapshot(p.dir);
        if (row.message != nullptr) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_EQ(run.output, "link-image: " + fill(row.message, p.dir) + "\n");
            // Also catches partial outputs, leftover temporary files and a damaged input, not just
            // a wrong message.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        const auto written = after[row.written];
        EXPECT_EQ(written.type, 'f');
        // A file that existed keeps its own mode, such as 0640 for the symlink's target; a new one
        // has to match the reference run.
        EXPECT_EQ(written.mode, row.kept_mode != 0 ? row.kept_mode : reference.mode);
        EXPECT_TRUE(written.content == reference.content);
        // The other outputs are new; everything that was there stays.
        for (const char* name : {"out/loader.bin", "out/loader.map", "out/loader.sym.elf"}) {
            EXPECT_EQ(after[name].type, 'f') << name;
            after.erase(name);
        }
        // Removed from both sides because the file may have existed with the old content. A
        // symlink at out/loader.elf stays in both snapshots when its target is what was written,
        // so replacing the link by a file would fail the comparison below.
        after.erase(row.written);
        before.erase(row.written);
        if (!before.contains("out")) {
            after.erase("out");  // made by the run
        }
        EXPECT_EQ(after, before);
    }
}

// Writes three bytes that no linked ELF could equal, so an output left untouched is noticed.
void write_old(const fs::path& path, unsigned mode)
{
    testsupport::write_file(path, {'o', 'l', 'd'});
    // The mode is set after writing; with 0444 set first, an ordinary user could not fill the
    // file.
    fs::permissions(path, fs::perms(mode));
}

// Each row spoils one input and leaves the others usable, so the message has to name that one.
const Row input_rows[] = {
    {"payload missing", [](Paths& p) { p.payload = p.dir / "absent"; }, "payload '{dir}/absent' does not exist"},
    {"payload a directory",
     [](Paths& p) {
         p.payload = p.dir / "folder";
         fs::create_directory(p.payload);
     },
     "payload '{dir}/folder' is a directory, not a regular file"},
    {"payload a FIFO",
     [](Paths& p) {
         // Nothing ever writes to this FIFO, so opening it for reading would block; link-image has
         // to tell it by its type.
         p.payload = p.dir / "fifo";
         testsupport::make_fifo(p.payload);
     },
     "payload '{dir}/fifo' is a FIFO, not a regular file"},
    {"payload without an end", [](Paths& p) { p.payload = "/dev/zero"; },
     "payload '/dev/zero' is a character device, not a regular file"},
    {"payload unreadable", [](Paths& p) { fs::permissions(p.payload, fs::perms(0200)); },
     "payload '{dir}/payload.lzma' is not readable", nullptr, 0, true},
    {"payload shorter than its header", [](Paths& p) { testsupport::write_file(p.payload, Bytes(12, 0)); },
     "payload '{dir}/payload.lzma' is 12 bytes; a payload holds at least its 13-byte header"},
    {"object missing", [](Paths& p) { p.object = p.dir / "absent.o"; }, "object '{dir}/absent.o' does not exist"},
    {"object a directory", [](Paths& p) { p.object = p.dir / "out"; },
     "object '{dir}/out' is a directory, not a regular file"},
    {"wrap tool missing", [](Paths& p) { p.wrap = p.dir / "wrap-elf"; },
     "wrap tool '{dir}/wrap-elf' does not exist"},
    {"wrap tool not executable",
     [](Paths& p) {
         // With no execute bit at all even root cannot run the file, so this row needs no plain
         // user.
         p.wrap = p.dir / "wrap-elf";
         write_old(p.wrap, 0644);
     },
     "wrap tool '{dir}/wrap-elf' is not executable"},
};

// Rows with a message are refusals; those with nullptr must succeed. The dangling link
// "../absent.elf" is resolved from the folder holding the link, so the ELF appears beside out and
// not inside it.
const Row output_rows[] = {
    {"folder a file",
     [](Paths& p) {
         fs::remove(p.out);
         write_old(p.out, 0644);
     },
     "output folder '{dir}/out' is a regular file, not a directory"},
    {"folder under a file",
     [](Paths& p) {
         // A regular file as the parent makes creating the folder fail for every user, root
         // included.
         write_old(p.dir / "file", 0644);
         p.out = p.dir / "file" / "out";
     },
     "cannot create output folder '{dir}/file/out'"},
    {"folder the user may not write", [](Paths& p) { fs::permissions(p.out, fs::perms(0555)); },
     "output folder '{dir}/out' is not writable", nullptr, 0, true},
    {"output the payload",
     [](Paths& p) {
         // The payload now lies where the ELF would go. Writing there would destroy the input, and
         // the snapshots check that it survives.
         fs::rename(p.payload, p.out / "loader.elf");
         p.payload = p.out / "loader.elf";
     },
     "will not write '{dir}/out/loader.elf': it is the input '{dir}/out/loader.elf'"},
    {"output read-only in a folder anyone may write",
     [](Paths& p) {
         // The open folder would let any user delete and recreate the file. The read-only mode of
         // the file itself must still be respected.
         write_old(p.out / "loader.elf", 0444);
         fs::permissions(p.out, fs::perms::all);
     },
     "cannot write '{dir}/out/loader.elf': it is not writable", nullptr, 0, true},
    {"output a FIFO", [](Paths& p) { testsupport::make_fifo(p.out / "loader.elf"); },
     "will not write '{dir}/out/loader.elf': it is a FIFO, not a regular file"},
    {"output a socket", [](Paths& p) { testsupport::make_socket(p.out / "loader.elf"); },
     "will not write '{dir}/out/loader.elf': it is a socket, not a regular file"},
    {"output a device node", [](Paths& p) { testsupport::make_null_device(p.out / "loader.elf"); },
     "will not write '{dir}/out/loader.elf': it is a character device, not a regular file", nullptr, 0, false, true},
    {"output a directory",
     [](Paths& p) {
         // Uses loader.map to show that outputs other than the ELF are checked too; the file
         // inside must survive.
         fs::create_directory(p.out / "loader.map");
         write_old(p.out / "loader.map" / "kept", 0644);
     },
     "will not write '{dir}/out/loader.map': it is a directory, not a regular file"},
    {"output a symlink into a missing folder",
     [](Paths& p) { fs::create_symlink(p.dir / "missing" / "loader.elf", p.out / "loader.elf"); },
     "cannot write '{dir}/out/loader.elf' (a symlink to '{dir}/missing/loader.elf'): folder '{dir}/missing' does "
     "not exist"},
    {"folder missing: made", [](Paths& p) { fs::remove(p.out); }, nullptr, "out/loader.elf"},
    {"output a symlink to a file",
     [](Paths& p) {
         // The mode differs from the usual 0644 so that a target recreated with default
         // permissions would be noticed.
         write_old(p.dir / "target.elf", 0640);
         fs::create_symlink(p.dir / "target.elf", p.out / "loader.elf");
     },
     nullptr, "target.elf", 0640},
    {"output a dangling relative symlink",
     [](Paths& p) { fs::create_symlink("../absent.elf", p.out / "loader.elf"); }, nullptr, "absent.elf"},
};

TEST(LinkImageCommand, RefusesBadInputsWithItsOwnMessage)
{
    expect_rows("link-image-inputs", input_rows);
}

TEST(LinkImageCommand, OutputPathsItRefusesAndWritesThrough)
{
    expect_rows("link-image-outputs", output_rows);
}

}  // namespace
