/*
 * Tries the lookup of files by name, the reading and writing of whole files and the choice of the
 * writable folder, all on real files. The lookup tests start from a small tree in which one name
 * can stand in several folders and the text of a file names its folder, so the content read tells
 * which place won. Settings go to the one object behind FileUtils::get(), so a test sets the root,
 * search paths or writable folder first and then asks. Tests that change the environment or the
 * working folder put them back themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/assets/FileUtils.h"
#include "engine/core/AppIdentity.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;
using asset_test::TempDir;
using asset_test::recorded;

namespace {

class FileLookupTest : public asset_test::EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        root.write("a.txt", "root-a");
        root.write("first/a.txt", "first-a");
        root.write("first/b.txt", "first-b");
        root.write("second/b.txt", "second-b");
        root.write("second/c.txt", "second-c");
        root.write("second/deep/d.txt", "second-d");
        std::filesystem::create_directories(root.path() / "first/e.txt");  // a folder, not a file
        root.write("second/e.txt", "second-e");
        root.write("outside.txt", "outside");
    }
    // Drops the success flag: a miss shows up as a wrong text, as the files in the tree all have
    // content.
    std::string contentOf(const std::string& name) {
        std::string s;
        FileUtils::get().getStringFromFile(name, s);
        return s;
    }
};

TEST_F(FileLookupTest, RootFirstThenSearchPathsInOrderFirstFileWins) {
    FileUtils& f = FileUtils::get();
    f.addSearchPath("first");
    f.addSearchPath(root / "second");  // an absolute search path works as well
    EXPECT_EQ(contentOf("a.txt"), "root-a");
    EXPECT_EQ(contentOf("b.txt"), "first-b");
    EXPECT_EQ(contentOf("c.txt"), "second-c");
    EXPECT_EQ(contentOf("deep/d.txt"), "second-d");
    EXPECT_EQ(contentOf("e.txt"), "second-e") << "a folder of that name is not a file";
    EXPECT_EQ(contentOf("first/a.txt"), "first-a") << "a name with folders is found from the root";

    // Replaces the earlier paths and turns their order round, so b.txt must now come from the
    // other folder although it was already found in the first.
    f.setSearchPaths({"second", "first"});
    EXPECT_EQ(contentOf("b.txt"), "second-b");
    EXPECT_TRUE(MissingAssets::entries().empty());
}

// With the pack's list, a name is looked for where the list puts it; what the list does
// not know (a file added by hand) is still found, a listed file that is gone is not, and
// the probes of companion files trust it inside the pack only.
TEST_F(FileLookupTest, ThePacksListGuidesLookupsWithoutHidingFiles) {
    // A header line, then one path per line relative to the root. gone.txt is listed but never
    // written, and e.txt exists without being listed.
    root.write(FileUtils::packListName(),
               "pack-files/1\na.txt\nfirst/b.txt\nsecond/c.txt\nsecond/gone.txt\nsecond/deep/d.txt\n");
    root.write("second/late.txt", "second-late");  // added after the list was written
    FileUtils& f = FileUtils::get();
    f.setResourceRoot(root.str());
    f.addSearchPath("first");
    f.addSearchPath("second");
    EXPECT_EQ(contentOf("a.txt"), "root-a");
    EXPECT_EQ(contentOf("b.txt"), "first-b");
    EXPECT_EQ(contentOf("c.txt"), "second-c");
    EXPECT_EQ(contentOf("deep/d.txt"), "second-d");
    EXPECT_EQ(contentOf("late.txt"), "second-late") << "a file the list does not know";
    EXPECT_EQ(f.findFile("gone.txt"), "") << "listed, but no longer there";
    EXPECT_EQ(contentOf("./c.txt"), "second-c") << "a name the list cannot answer for is looked for everywhere";

    EXPECT_TRUE(f.mayExist(root / "second/c.txt"));
    EXPECT_FALSE(f.mayExist(root / "second/c.txt.quick")) << "not in the list: not worth trying";
    EXPECT_TRUE(f.mayExist(root / "second/./c.txt.quick")) << "a form the list cannot answer for";
    EXPECT_TRUE(f.mayExist("/elsewhere/c.txt.quick")) << "outside the pack";

    // A file that is not such a list (another header) is not trusted.
    root.write(FileUtils::packListName(), "something else\na.txt\n");
    f.setResourceRoot(root.str());
    // With no list to go by, the answer is yes even for a file that is not there: mayExist rules
    // out a path just where a valid list covers it.
    EXPECT_TRUE(f.mayExist(root / "second/c.txt.quick"));
    EXPECT_EQ(contentOf("e.txt"), "second-e");
}

TEST_F(FileLookupTest, OnlyAnswersFromInsideThePackAreRemembered) {
    FileUtils& f = FileUtils::get();
    f.addSearchPath(root / "second");  // outside the pack's relative search: looked up every time
    f.addSearchPath("first");
    EXPECT_EQ(contentOf("c.txt"), "second-c");
    root.write("second/c.txt", "second-c2");
    EXPECT_EQ(contentOf("c.txt"), "second-c2");
    // The folder second is searched before first, so a remembered path would still point at the
    // deleted file; the lookup has to go on to the next folder.
    std::filesystem::remove(root.path() / "second/c.txt");
    root.write("first/c.txt", "first-c");
    EXPECT_EQ(contentOf("c.txt"), "first-c") << "a file gone from an outside folder is not remembered";
    f.setSearchPaths({"second"});
    EXPECT_EQ(contentOf("b.txt"), "second-b") << "new search paths forget what was found";
}

TEST_F(FileLookupTest, MissesAreRecordedUnlessProbed) {
    FileUtils& f = FileUtils::get();
    f.addSearchPath("first");
    // findFile and isFileExist are the quiet probes; fullPathForFilename and getDataFromFile below
    // expect the file and record the miss.
    EXPECT_EQ(f.findFile("nope.png"), "");
    EXPECT_FALSE(f.isFileExist("nope.png"));
    EXPECT_TRUE(MissingAssets::entries().empty()) << "probes record nothing";

    EXPECT_EQ(f.fullPathForFilename("nope.png"), "");
    EXPECT_TRUE(recorded("file", "nope.png"));
    // Filled beforehand to show that a failed read empties the buffer and leaves no old bytes for
    // the caller.
    std::vector<uint8_t> data{1, 2, 3};
    EXPECT_FALSE(f.getDataFromFile("other.png", data));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(recorded("file", "other.png"));
}

TEST_F(FileLookupTest, AbsoluteNamesAsTheyAreAndNoClimbingOut) {
    FileUtils& f = FileUtils::get();
    // With the root moved down into first, ../outside.txt names a file that does exist, so the
    // empty answer for it comes from the refusal to climb and not from a missing file.
    f.setResourceRoot(root / "first");
    EXPECT_EQ(f.findFile(root / "second/c.txt"), root / "second/c.txt");
    EXPECT_EQ(f.findFile(root / "second/zz.txt"), "");
    EXPECT_EQ(f.findFile("../outside.txt"), "") << "relative names stay inside the pack";
    EXPECT_EQ(f.findFile("x/../../outside.txt"), "");
    EXPECT_EQ(f.findFile(""), "");
    EXPECT_EQ(f.findFile("a.txt"), root / "first/a.txt");
}

TEST_F(FileLookupTest, ReadsAreBounded) {
    root.write("hundred.bin", std::string(100, 'x'));
    std::vector<uint8_t> data;
    EXPECT_TRUE(FileUtils::get().getDataFromFile("hundred.bin", data, 100));
    EXPECT_EQ(data.size(), 100u);
    // The bound is inclusive, and a file one byte over it fails as a whole instead of arriving cut
    // off.
    EXPECT_FALSE(FileUtils::get().getDataFromFile("hundred.bin", data, 99));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(FileUtils::get().getDataFromFile("a.txt", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "root-a");
}

// Files of every size read whole, whatever their size says: empty, larger than one read,
// at the bound; streams with no size (a /proc file) read to their end, endless ones
// (/dev/zero) stop at the bound.
TEST_F(FileLookupTest, ReadFileReadsWholeFilesAndEndlessOnesUpToTheBound) {
    std::string big(200000, '\0');
    // i * 7 alone repeats every 256 bytes and makes all blocks of 4096 alike; i / 4096 shifts each
    // block by one more, so a lost, doubled or swapped block shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
    struct Case {
        std::string path;
        size_t bound;
        bool ok;
        std::string content;  // checked when ok and not empty
    };
    // root.write puts the file down while the table is built and gives its path. The third row
    // reads the second row's file with a bound one byte too small.
    const Case cases[] = {
        {root.write("empty.bin", ""), 100, true, ""},
        {root.write("big.bin", big), big.size(), true, big},
        {root / "big.bin", big.size() - 1, false, ""},
        {"/dev/zero", 1000, false, ""},
        {root / "missing.bin", 100, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data{1};
        EXPECT_EQ(FileUtils::readFile(c.path, data, c.bound), c.ok) << c.path;
        if (!c.ok) EXPECT_TRUE(data.empty()) << c.path;
        else EXPECT_EQ(std::string(data.begin(), data.end()), c.content) << c.path;
    }
    std::vector<uint8_t> status;
    ASSERT_TRUE(FileUtils::readFile("/proc/self/status", status));
    std::string text(status.begin(), status.end());
    EXPECT_NE(text.find("VmRSS"), std::string::npos) << "read whole, though its size says 0";
}

// --- the writable directory ---------------------------------------------------------------

class EnvVar {
public:
    // Sets a variable for the length of a scope, or unsets it when value is nullopt. The old value
    // is copied before the change, since setenv may invalidate what getenv returned.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // A variable that did not exist before is removed again, which differs from leaving it as an
    // empty string.
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(FileLookupTest, WritableDirIsCreatedOnFirstUseWithTrailingSlash) {
    FileUtils& f = FileUtils::get();
    std::string dir = root / "data/deep/er";
    f.setWritablePath(dir);
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(f.getWritablePath(), dir + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(f.writablePathFor("photos/GalleryImageName.png"), dir + "/photos/GalleryImageName.png");
}

// A file the game writes and then shows again (the photo screen's capture) goes round
// by its full path, which must not read as a name of the pack.
TEST_F(FileLookupTest, ARelativeWritableDirIsTheWorkingFoldersAndItsFilesAreFoundAgain) {
    FileUtils& f = FileUtils::get();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    f.setWritablePath("runs/one");
    const std::string dir = f.getWritablePath(), written = f.writablePathFor("GalleryImageName.png");
    // Put back before the checks, since the working folder belongs to the whole process and a
    // failed ASSERT would leave the function early. It also shows that the paths obtained above no
    // longer depend on it.
    std::filesystem::current_path(before);
    EXPECT_EQ(dir, (root.path() / "runs/one").string() + "/");
    ASSERT_EQ(written, dir + "GalleryImageName.png");
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // it is read back.
    std::ofstream(written) << "picture";
    EXPECT_EQ(f.fullPathForFilename(written), written);
    EXPECT_EQ(contentOf(written), "picture");
    EXPECT_FALSE(recorded("file", written));
}

TEST_F(FileLookupTest, WritableDirDefaultsToXdgThenHome) {
    FileUtils& f = FileUtils::get();
    f.setWritablePath("");
    // The folder is named after the program the engine runs.
    AppIdentity::setName("pelora");
    {
        // Each block changes the environment and asks again, so the answer may not be kept from
        // the block before; the closing braces restore the variables in between.
        EnvVar xdg("XDG_DATA_HOME", root / "xdg");
        EXPECT_EQ(f.getWritablePath(), root / "xdg/pelora/");
        EXPECT_TRUE(std::filesystem::is_directory(root / "xdg/pelora"));
    }
    {
        EnvVar xdg("XDG_DATA_HOME", std::nullopt);
        EnvVar home("HOME", root / "home");
        EXPECT_EQ(f.getWritablePath(), root / "home/.local/share/pelora/");
    }
    {
        EnvVar xdg("XDG_DATA_HOME", "relative/is/ignored");
        EnvVar home("HOME", root / "home2");
        EXPECT_EQ(f.getWritablePath(), root / "home2/.local/share/pelora/");
    }
    // The name is shared by the whole process. The checks above are EXPECTs, which go on after a
    // failure, so this line is still reached.
    AppIdentity::setName("game");
}

// Names are judged part by part between slashes: a part that is empty, . or .. is refused, while
// dots inside a longer part are fine. So a..b.png passes, and a//b.png and dir/ fail for their
// empty part.
TEST(WritableNames, OnlyNamesThatStayInsideAreAccepted) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"GalleryImageName.png", true},
        {"promo/exit_1.png", true},
        {"a..b.png", true},
        {".hidden", true},
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../x.png", false},
        {"a/../../x.png", false},
        {"a/./b.png", false},
        {"a//b.png", false},
        {"dir/", false},
        {"back\\slash.png", false},
        {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::isSafeRelativeName(c.name), c.safe) << '"' << c.name << '"';
    // The length is given because a plain literal would end at the zero byte and test just the
    // name a.
    EXPECT_FALSE(FileUtils::isSafeRelativeName(std::string("a\0b", 3)));
}

TEST_F(FileLookupTest, UnsafeWritableNamesGiveNoPath) {
    EXPECT_EQ(FileUtils::get().writablePathFor("../escape.png"), "");
    EXPECT_EQ(FileUtils::get().writablePathFor("/tmp/escape.png"), "");
}

TEST_F(FileLookupTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    std::string dir = FileUtils::get().getWritablePath();
    std::string path = dir + "f.bin";
    // The second text is much shorter, so bytes left from the first would show at its end.
    std::string first(5000, 'a'), second = "short";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, reinterpret_cast<const uint8_t*>(first.data()), first.size()));
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, reinterpret_cast<const uint8_t*>(second.data()), second.size()));
    std::vector<uint8_t> back;
    ASSERT_TRUE(FileUtils::readFile(path, back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "short");
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) { (void)e; ++files; }
    EXPECT_EQ(files, 1u);
    // The folder of the target must exist already; the write does not create it.
    EXPECT_FALSE(FileUtils::writeFileAtomically(dir + "no/such/folder/f.bin",
                                                reinterpret_cast<const uint8_t*>(second.data()), 5));
}

}  // namespace
