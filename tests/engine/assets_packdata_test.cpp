// The pack's archive of its files' bytes: what reads take from it, what they take from
// disk instead (a file changed or gone since it was written), and archives that are not
// used at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/FileUtils.h"
#include "engine/assets/PackData.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;
using asset_test::TempDir;

namespace {

// Every test starts from four files and an archive made from them, then alters one side and sees
// where reads come from.
class PackDataTest : public asset_test::EngineStateTest {
protected:
    // The order matters: the archive is written once the files are final, since a later write to a
    // file would send its reads to disk, and the root is set last so that FileUtils takes up a
    // pack that already has its archive.
    void SetUp() override {
        EngineStateTest::SetUp();
        root.write("misc/home.png", "home picture bytes");
        root.write("misc/home.png.rle", "its runs");
        root.write("scenes/main/Main.csb.json", "{\"scene\": 1}");
        root.write("misc/empty.png", "");
        root.write(FileUtils::packListName(),
                   "pack-files/1\nmisc/empty.png\nmisc/home.png\nmisc/home.png.rle\nscenes/main/Main.csb.json\n");
        std::string why;
        ASSERT_TRUE(PackData::write(root.str(), {"scenes/main/Main.csb.json", "misc/home.png", "misc/home.png.rle",
                                                 "misc/empty.png"},
                                    &why))
            << why;
        FileUtils& f = FileUtils::get();
        f.setResourceRoot(root.str());
        f.addSearchPath("misc");
        f.addSearchPath("scenes");
    }

    // A read through the engine, and whether the archive answered it.
    std::string read(const std::string& name, bool& fromArchive, size_t maxBytes = 1 << 20) {
        std::string path = FileUtils::get().findFile(name);
        // The counter is taken after findFile, so only the read itself can move it; an unchanged
        // count means the bytes came from disk or the read failed.
        uint64_t before = FileUtils::readsFromPackData();
        std::vector<uint8_t> bytes;
        bool ok = FileUtils::readFile(path, bytes, maxBytes);
        fromArchive = FileUtils::readsFromPackData() != before;
        // An empty file gives an empty string, so a failed read needs a text of its own to be told
        // apart.
        return ok ? std::string(bytes.begin(), bytes.end()) : "(failed)";
    }

    static void setTime(const std::string& path, time_t sec, long nsec) {
        struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
};

TEST_F(PackDataTest, UnchangedFilesAreReadFromTheArchiveWithTheirStamps) {
    bool archived = false;
    EXPECT_EQ(read("home.png", archived), "home picture bytes");
    EXPECT_TRUE(archived);
    EXPECT_EQ(read("home.png.rle", archived), "its runs");
    EXPECT_TRUE(archived);
    EXPECT_EQ(read("main/Main.csb.json", archived), "{\"scene\": 1}");
    EXPECT_TRUE(archived);
    // The content cannot show where an empty file came from; the counter proves that a zero-byte
    // entry still counts as an archive hit.
    EXPECT_EQ(read("empty.png", archived), "");
    EXPECT_TRUE(archived);

    // The stamp is the file's, as if read from disk: kept pixels stay tied to the file.
    std::vector<uint8_t> bytes;
    std::string stamp;
    ASSERT_TRUE(FileUtils::readFile(root / "misc/home.png", bytes, 1 << 20, &stamp));
    EXPECT_EQ(stamp, FileUtils::stampOf(root / "misc/home.png"));
    // The content is 18 bytes, so a limit of 5 must fail, and the bytes left in the vector by the
    // read before must be cleared.
    EXPECT_FALSE(FileUtils::readFile(root / "misc/home.png", bytes, 5)) << "the bound holds for archived files too";
    EXPECT_TRUE(bytes.empty());
}

TEST_F(PackDataTest, FilesChangedOrGoneSinceAreReadFromDisk) {
    struct stat st;
    ASSERT_EQ(::stat((root / "misc/home.png").c_str(), &st), 0);
    // The same size and a new time, then new bytes under the old time and a new size.
    root.write("misc/home.png", "HOME PICTURE BYTES");
    // Both texts are 18 bytes long, so the size alone would not reveal the change; the time, one
    // second later, does.
    setTime(root / "misc/home.png", st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec);
    root.write("misc/home.png.rle", "other runs, longer");
    root.write("scenes/main/Main.csb.json", "{\"scene\": 2}");
    // Nanoseconds run from 0 to 999999999, so 999999999 goes to 0 instead of 1000000000, which
    // utimensat would reject.
    setTime(root / "scenes/main/Main.csb.json", st.st_mtim.tv_sec, st.st_mtim.tv_nsec + 1 < 1000000000 ? st.st_mtim.tv_nsec + 1 : 0);
    std::filesystem::remove(root.path() / "misc/empty.png");

    bool archived = true;
    EXPECT_EQ(read("home.png", archived), "HOME PICTURE BYTES");
    EXPECT_FALSE(archived);
    EXPECT_EQ(read("home.png.rle", archived), "other runs, longer");
    EXPECT_FALSE(archived);
    EXPECT_EQ(read("main/Main.csb.json", archived), "{\"scene\": 2}") << "a nanosecond is a change";
    EXPECT_FALSE(archived);
    std::vector<uint8_t> bytes;
    // The pack list and the archive both still name this file, so neither may stand in for a file
    // missing on disk.
    EXPECT_FALSE(FileUtils::readFile(root / "misc/empty.png", bytes)) << "a file gone is gone";
    EXPECT_EQ(FileUtils::get().findFile("empty.png"), "");
    // A file outside the archive, beside it: from disk.
    root.write("misc/late.png", "added by hand");
    EXPECT_EQ(read("late.png", archived), "added by hand");
    EXPECT_FALSE(archived);
}

TEST_F(PackDataTest, AnArchiveAlreadyRightIsNotWrittenAgain) {
    const std::string path = root / PackData::fileName();
    // An old, odd time serves as a marker: had write replaced the archive, its modification time
    // would be the present one.
    setTime(path, 1000000000, 5);
    // The same four names in another order than SetUp used, which must not count as a difference.
    ASSERT_TRUE(PackData::write(root.str(), {"misc/home.png", "misc/home.png.rle", "misc/empty.png",
                                             "scenes/main/Main.csb.json"}));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    std::string why;
    // A name with no file behind it fails the whole write, and the reason has to say which name.
    EXPECT_FALSE(PackData::write(root.str(), {"misc/absent.png"}, &why));
    EXPECT_NE(why.find("absent.png"), std::string::npos) << why;
}

// Damaged archives, each made from the good one: none is used, the reason is logged once,
// and every file is still read, from disk.
TEST_F(PackDataTest, ADamagedArchiveIsNotUsedAndTheFilesAreRead) {
    std::vector<std::string> logged;
    Log::setSink([&logged](const std::string& line) { logged.push_back(line); });
    std::ifstream in(root / PackData::fileName(), std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A header of 16 bytes and four index entries of 40 make 176; no patch below goes past byte
    // 80, so they all stay inside the buffer.
    ASSERT_GE(good.size(), 16u + 4 * 40u);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put64 = [](std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); };
    // The pack taken up again, as a new run would, and read: every byte from disk.
    auto readEveryFileFromDisk = [&] {
        logged.clear();
        FileUtils::get().setResourceRoot(root.str());
        FileUtils::get().addSearchPath("misc");
        bool archived = true;
        EXPECT_EQ(read("home.png", archived), "home picture bytes");
        EXPECT_FALSE(archived);
        EXPECT_EQ(read("home.png.rle", archived), "its runs");
        EXPECT_FALSE(archived);
    };
    // That puts entry0 at 16 and entry1 at 56. Within an entry the cases patch the name's place at
    // +0, its length at +4, the data offset at +8, the data size at +16 and the nanoseconds at
    // +32.
    const size_t entry0 = 16, entry1 = 16 + 40;  // sorted: misc/empty.png, misc/home.png, ...
    // Why some values fail: 1u << 26 entries of 40 bytes would need over 2.6 GB; a size equal to
    // the whole archive runs past the end from any offset above 0; and offset 0 is within the file
    // but lands on the header.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"cut in its header", [](std::vector<uint8_t>& b) { b.resize(10); }, "not a pack archive"},
        {"another magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a pack archive"},
        {"a later version", [&](std::vector<uint8_t>& b) { put32(b, 4, 2); }, "version 2"},
        {"more entries than bytes", [&](std::vector<uint8_t>& b) { put32(b, 8, 1u << 26); }, "cut short"},
        {"bytes past the end", [&](std::vector<uint8_t>& b) { put64(b, entry1 + 16, good.size()); }, "outside the file"},
        {"an offset into the index", [&](std::vector<uint8_t>& b) { put64(b, entry1 + 8, 0); }, "outside the file"},
        {"a name past the names", [&](std::vector<uint8_t>& b) { put32(b, entry1 + 4, 1u << 20); }, "a name outside"},
        {"names out of order", [&](std::vector<uint8_t>& b) { put32(b, entry0, 14); }, "out of order"},
        {"a bad time", [&](std::vector<uint8_t>& b) { put32(b, entry0 + 32, 1000000000u); }, "a bad time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        root.write(PackData::fileName(), bad);
        std::string why;
        // Asked directly, open gives the reason; the reads that follow go through FileUtils, which
        // must fall back to disk by itself.
        EXPECT_FALSE(PackData::open(root.str(), &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;

        readEveryFileFromDisk();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(".pack-data is unusable"), std::string::npos) << logged[0];
    }
    // No archive at all: nothing said, every file from disk.
    std::filesystem::remove(root.path() / PackData::fileName());
    // A missing archive is a normal state, unlike a damaged one, so the log must stay empty.
    readEveryFileFromDisk();
    EXPECT_TRUE(logged.empty());
    Log::setSink(nullptr);
}

}  // namespace
