// The asset baker as a program: the same sources always give the same bytes, a second
// bake remakes only what changed, and broken sources stop the bake with a message that
// names the fault instead of producing a pack the game would trip over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs the real baker script as a child process and judges it from outside: by its exit status, by
// what it printed and by the files it leaves. bake() keeps the script's text in output_, while
// slurp(), tree() and statOf() read the pack back. In the second test the bakes share one output
// folder and must run in order, as each is measured against what the one before it left.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";  // Debian's, the one with Pillow

// A file that cannot be opened gives an empty string, not an error, so a missing pack file shows
// up later as a failed comparison.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file. The unnamed stream is destroyed at the end of its statement, so the
// text is flushed before a bake reads it.
void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every file under `root` (relative path -> bytes).
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = slurp(e.path());
    return out;
}

// Tells whether a file was left alone, which equal bytes cannot: rewriting in place moves the
// time, and replacing by rename changes the inode.
struct Stat {
    ino_t ino;
    int64_t mtimeNs;
    bool operator==(const Stat&) const = default;
};
Stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

class Baker : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pelora-baker-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the baker with `args`; answers its exit status and keeps what it printed.
    int bake(const std::vector<std::string>& args) {
        std::vector<std::string> all = {kPython, std::string(PELORA_SOURCE_DIR) + "/tools/baker/bake.py"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers reach into the strings of `all`, so `all` must not change from here until
        // the spawn.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        fs::path log = dir_ / "baker.log";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Runs after the open above, so errors join the printed text in the log; the other way
        // round, descriptor 2 would still go to the test's own output.
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, kPython, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // posix_spawn returns the error number itself. The -1 below is no real exit status but it
        // is nonzero, so a test that expects failure must also look at output_.
        if (rc != 0) {
            output_ = "could not start " + std::string(kPython);
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        output_ = slurp(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
    std::string output_;
};

// Names that cover every kind of source and recipe: icon and plain pictures, a particle
// file and its star, a scene file from a Python description, a mixed effect with noise,
// a voice line and two tunes.
const std::vector<std::string> kSample = {
    "home.png", "black.png", "particles/star.png", "particles/explosion.plist",
    "splashLandWick.csb", "sounds/selection.mp3", "sounds/startSP.mp3",
    "sounds/success_0.mp3", "allPubSounds/wick-tunes.mp3", "sounds/mu_1.mp3"};

}  // namespace

// Two output folders make both bakes start from nothing; in a shared one the second could find its
// work done. Four workers against one brings out a result that depends on the order of jobs.
TEST_F(Baker, SameSourcesGiveTheSameBytesWhateverTheNumberOfWorkers) {
    std::string src = std::string(PELORA_SOURCE_DIR) + "/assets";
    std::vector<std::string> first = {"--src", src, "--out", (dir_ / "a").string(), "--jobs", "4", "--only"};
    std::vector<std::string> second = {"--src", src, "--out", (dir_ / "b").string(), "--jobs", "1", "--only"};
    first.insert(first.end(), kSample.begin(), kSample.end());
    second.insert(second.end(), kSample.begin(), kSample.end());
    ASSERT_EQ(bake(first), 0) << output_;
    ASSERT_EQ(bake(second), 0) << output_;

    auto a = tree(dir_ / "a"), b = tree(dir_ / "b");
    // Without this list two equally empty packs would pass the comparison below.
    for (const char* made : {"misc/home.png", "misc/particles/explosion.plist",
                             "scenes/splashLandWick.csb.json", "sounds/startSP.mp3",
                             "sounds/allPubSounds/wick-tunes.mp3", "sounds/success_0.mp3"}) {
        ASSERT_TRUE(a.count(made)) << made << " was not baked";
        EXPECT_GT(a[made].size(), 64u) << made;
    }
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a) {
        ASSERT_TRUE(b.count(path)) << path;
        EXPECT_TRUE(bytes == b[path]) << path << " differs between two bakes";
    }
}

TEST_F(Baker, SecondBakeRemakesOnlyWhatChangedAndDropsWhatIsGone) {
    fs::path src = dir_ / "src", out = dir_ / "pack";
    // Both pictures sit in one table, so recolouring a.png also rewrites the file that describes
    // sub/b.png; the bake has to notice the change by recipe, not by table file.
    auto pictures = [&](const std::string& colourA, bool withB) {
        std::string t = "{ \"a.png\": { \"size\": [20, 20], \"colour\": \"" + colourA + "\" }";
        if (withB) t += ", \"sub/b.png\": { \"size\": [30, 10], \"shape\": \"circle\", \"label\": \"b\" }";
        spit(src / "pictures/t.json", t + " }");
    };
    pictures("#ff0000", true);
    spit(src / "sounds/t.json",
         R"({ "hiss.wav": { "kind": "effect", "parts": [ { "wave": "whitenoise", "dur": 0.1 } ] } })");
    std::vector<std::string> args = {"--src", src.string(), "--out", out.string(), "--jobs", "2"};

    ASSERT_EQ(bake(args), 0) << output_;
    EXPECT_NE(output_.find("3 made, 0 unchanged"), std::string::npos) << output_;
    std::string a1 = slurp(out / "misc/a.png");
    Stat b1 = statOf(out / "misc/sub/b.png"), hiss1 = statOf(out / "sounds/hiss.wav");
    EXPECT_EQ(slurp(out / "sounds/hiss.wav").substr(0, 4), "RIFF");

    ASSERT_EQ(bake(args), 0) << output_;
    EXPECT_NE(output_.find("0 made, 3 unchanged"), std::string::npos) << output_;
    EXPECT_EQ(statOf(out / "misc/sub/b.png"), b1);
    EXPECT_EQ(statOf(out / "sounds/hiss.wav"), hiss1);

    pictures("#0000ff", true);
    ASSERT_EQ(bake(args), 0) << output_;
    EXPECT_NE(output_.find("1 made, 2 unchanged"), std::string::npos) << output_;
    EXPECT_NE(slurp(out / "misc/a.png"), a1);
    EXPECT_EQ(statOf(out / "misc/sub/b.png"), b1);

    // Dropping sub/b.png from the table must remove the baked file and then its folder, which held
    // nothing else.
    pictures("#0000ff", false);
    ASSERT_EQ(bake(args), 0) << output_;
    EXPECT_FALSE(fs::exists(out / "misc/sub/b.png"));
    EXPECT_FALSE(fs::exists(out / "misc/sub")) << "an emptied folder stays behind";
    EXPECT_TRUE(fs::exists(out / "misc/a.png"));

    // A pack file removed by hand is made again even though its recipe is unchanged.
    fs::remove(out / "misc/a.png");
    ASSERT_EQ(bake(args), 0) << output_;
    EXPECT_TRUE(fs::exists(out / "misc/a.png"));
}

TEST_F(Baker, BrokenSourcesStopTheBakeWithAReason) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* reason;
    };
    // Left open after "timeline": a scenes/ case supplies the timeline object and the brace that
    // closes the whole scene. The one child is `s`, so a track on `nope` finds no node.
    const char* scene = R"({ "format": "scene-file/1", "root": { "name": "root", "children": [
        { "type": "Sprite", "name": "s", "picture": "ok.png" } ] }, "timeline": )";
    // `reason` is a piece of the message a case must produce. The clash arises because ok.png from
    // the valid table already lands on misc/ok.png; the animation ends at frame 10 of a length of
    // 10, which must be refused.
    const Case cases[] = {
        {"unknown shape", "pictures/bad.json", R"({ "x.png": { "size": [4, 4], "shape": "blob" } })",
         "unknown shape"},
        {"name climbing out", "pictures/bad.json", R"({ "../x.png": { "size": [4, 4] } })", "'..'"},
        {"two names, one file", "pictures/bad.json", R"({ "misc/ok.png": { "size": [4, 4] } })",
         "lands on misc/ok.png"},
        {"sound format nobody encodes", "sounds/bad.json",
         R"({ "a.ogg": { "kind": "voice", "text": "hi" } })", ".mp3 or .wav"},
        {"track on a missing node", "scenes/bad.csb.json",
         R"({ "fps": 30, "length": 10, "tracks": [ { "node": "nope", "property": "opacity",
             "keys": [ { "frame": 0, "value": 0 } ] } ] } })",
         "names no node"},
        {"animation past the end", "scenes/bad.csb.json",
         R"({ "fps": 30, "length": 10, "animations": [ { "name": "a", "start": 0, "end": 10 } ] } })",
         "start <= end"},
        {"picture nobody bakes", "particles/bad.json",
         R"({ "particles/p.plist": { "texture": "missing.png" } })", "no picture table describes"},
        {"not JSON", "sounds/bad.json", "{ \"a.mp3\": ", "sound table bad.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path src = dir_ / "src", out = dir_ / "pack";
        // Clears the sources so that the bad file of one case cannot cause the failure expected of
        // the next.
        fs::remove_all(src);
        spit(src / "pictures/ok.json", R"({ "ok.png": { "size": [8, 8] } })");
        std::string text = c.text;
        if (std::string(c.file).rfind("scenes/", 0) == 0) text = scene + text;
        spit(src / c.file, text);
        fs::path stamp = dir_ / "stamp";
        // A stamp already there would spoil the last check. A failed bake must leave none, or a
        // build that watches it would take the pack as done.
        fs::remove(stamp);
        EXPECT_NE(bake({"--src", src.string(), "--out", out.string(), "--stamp", stamp.string()}), 0);
        EXPECT_NE(output_.find(c.reason), std::string::npos) << output_;
        EXPECT_FALSE(fs::exists(stamp));
    }
}
