// The baked pack (build/pack) holds the common assets every screen asks for, each found
// by the engine's own lookup (root, then the search folders) and each readable by the
// engine's readers: pictures decode, particle files parse, scene files carry their
// animations and every picture they name, sounds are whole MP3 streams of a fitting
// length.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/PackData.h"
#include "engine/assets/RunPicture.h"
#include "engine/assets/Texture.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneQuick.h"
#include "pack_test_support.h"

using eng::FileUtils;

namespace {

class PackContents : public pack::PackTest {
protected:

    static std::vector<uint8_t> read(const std::string& name) {
        std::vector<uint8_t> data;
        std::string path = FileUtils::get().findFile(name);
        EXPECT_FALSE(path.empty()) << name << " is not in the pack";
        if (!path.empty()) {
            EXPECT_TRUE(FileUtils::readFile(path, data)) << path;
        }
        return data;
    }
    static eng::Image picture(const std::string& name) {
        std::vector<uint8_t> data = read(name);
        eng::Image img;
        std::string why;
        EXPECT_TRUE(eng::ImageCodec::decodePng(data.data(), data.size(), img, &why))
            << name << ": " << why;
        return img;
    }
};

// Length in seconds of an MPEG audio layer III stream, or -1 when the bytes are not one
// whole stream of frames (a tag at the front or back is allowed).
double mp3Seconds(const std::vector<uint8_t>& d) {
    static const int kRates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kHz[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    size_t i = 0, end = d.size();
    if (end >= 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3')
        i = 10 + ((size_t(d[6]) << 21) | (size_t(d[7]) << 14) | (size_t(d[8]) << 7) | d[9]);
    if (end >= 128 && d[end - 128] == 'T' && d[end - 127] == 'A' && d[end - 126] == 'G') end -= 128;
    double seconds = 0;
    int frames = 0;
    while (i + 4 <= end) {
        if (d[i] != 0xFF || (d[i + 1] & 0xE0) != 0xE0) return -1;
        int version = (d[i + 1] >> 3) & 3;  // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
        int layer = (d[i + 1] >> 1) & 3;    // 1 = layer III
        int rateIndex = d[i + 2] >> 4, hzIndex = (d[i + 2] >> 2) & 3, pad = (d[i + 2] >> 1) & 1;
        if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || hzIndex == 3)
            return -1;
        bool mpeg1 = version == 3;
        int hz = kHz[mpeg1 ? 0 : (version == 2 ? 1 : 2)][hzIndex];
        int kbps = (mpeg1 ? kRates1 : kRates2)[rateIndex];
        size_t len = size_t((mpeg1 ? 144 : 72) * kbps * 1000 / hz + pad);
        i += len;
        seconds += double(mpeg1 ? 1152 : 576) / hz;
        ++frames;
    }
    return (i == end && frames > 0) ? seconds : -1;
}

std::string str(json_t* v) { return json_is_string(v) ? json_string_value(v) : ""; }

json_t* loadJson(const std::vector<uint8_t>& data, const std::string& name) {
    json_error_t err;
    json_t* j = json_loadb(reinterpret_cast<const char*>(data.data()), data.size(), 0, &err);
    EXPECT_NE(j, nullptr) << name << ": " << err.text << " at line " << err.line;
    return j;
}

void collectPictures(json_t* node, std::set<std::string>& out) {
    if (json_t* p = json_object_get(node, "picture"); json_is_string(p)) out.insert(json_string_value(p));
    size_t i;
    json_t* child;
    json_array_foreach(json_object_get(node, "children"), i, child) collectPictures(child, out);
}

}  // namespace

TEST_F(PackContents, ButtonsAreDistinctReadablePictures) {
    // name, width, height
    struct Case { const char* name; int w, h; };
    const Case cases[] = {{"home.png", 96, 96},   {"next.png", 96, 96},    {"camera.png", 96, 96},
                          {"soundOn.png", 84, 84}, {"soundOff.png", 84, 84}, {"arrow.png", 72, 100}};
    std::set<std::vector<uint8_t>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Image img = picture(c.name);
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        // A placeholder shows something: an opaque middle and several colours (shape,
        // symbol, label), not one flat fill.
        size_t mid = (size_t(img.height / 2) * img.width + img.width / 2) * 4;
        EXPECT_EQ(img.rgba[mid + 3], 255);
        std::set<uint32_t> colours;
        for (size_t p = 0; p + 3 < img.rgba.size(); p += 4)
            if (img.rgba[p + 3] == 255)
                colours.insert(img.rgba[p] << 16 | img.rgba[p + 1] << 8 | img.rgba[p + 2]);
        EXPECT_GE(colours.size(), 3u);
        EXPECT_TRUE(seen.insert(img.rgba).second) << "looks exactly like another button";
    }
}

TEST_F(PackContents, BlackBandIsOpaqueBlackAndCoversTheWidthAtItsScale) {
    eng::Image img = picture("black.png");
    // Drawn at scale 9.8 across from x = 0, it must reach the right edge (960).
    EXPECT_GE(img.width * 9.8, 960.0);
    for (size_t p = 0; p < img.rgba.size(); p += 4) {
        ASSERT_EQ(img.rgba[p] | img.rgba[p + 1] | img.rgba[p + 2], 0) << "pixel " << p / 4;
        ASSERT_EQ(img.rgba[p + 3], 255) << "pixel " << p / 4;
    }
}

// The quick forms the baker writes beside some pictures hold exactly the pixels the
// engine makes of the PNG (premultiplied, with the same rounding and the same opaque
// flag), and are made from the PNG beside them; the large flat pictures have one.
TEST_F(PackContents, QuickFormsOfPicturesGiveTheSamePixelsAsTheirPngs) {
    namespace fs = std::filesystem;
    size_t forms = 0, pixels = 0;
    for (const auto& e : fs::recursive_directory_iterator(std::string(PELORA_BINARY_DIR) + "/pack")) {
        std::string path = e.path().string();
        if (e.path().extension() != eng::RunPicture::suffix()) continue;
        std::string pngPath = path.substr(0, path.size() - 4);
        std::vector<uint8_t> runs, png;
        ASSERT_TRUE(FileUtils::readFile(path, runs) && FileUtils::readFile(pngPath, png)) << path;
        eng::RunPicture::Header h;
        std::string why;
        ASSERT_TRUE(eng::RunPicture::readHeader(runs.data(), runs.size(), h, &why)) << path << ": " << why;
        EXPECT_TRUE(eng::RunPicture::matches(runs.data(), runs.size(), h, png.data(), png.size())) << path;
        eng::Image img;
        ASSERT_TRUE(eng::ImageCodec::decodePng(png.data(), png.size(), img, &why)) << pngPath << ": " << why;
        ASSERT_EQ(h.width, img.width);
        ASSERT_EQ(h.height, img.height);
        EXPECT_LE(runs.size(), std::max(png.size(), img.rgba.size() / 64))
            << path << ": a quick form larger than its PNG and than a 64th of its pixels";
        std::vector<uint8_t> quick(img.rgba.size());
        bool opaque = false;
        ASSERT_TRUE(eng::RunPicture::decode(runs.data(), runs.size(), h.width, h.height, quick.data(), opaque, &why))
            << path << ": " << why;
        eng::Texture* t = eng::Texture::newFromRGBA(img.width, img.height, img.rgba.data());
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(std::equal(quick.begin(), quick.end(), t->pixels().begin())) << path;
        EXPECT_EQ(opaque, t->isOpaque()) << path;
        t->release();
        ++forms;
        pixels += size_t(h.width) * h.height;
    }
    EXPECT_GE(forms, 20u);
    EXPECT_TRUE(fs::exists(std::string(PELORA_BINARY_DIR) + "/pack/misc/black.png.rle")) << "a flat picture has one";
    EXPECT_TRUE(fs::exists(std::string(PELORA_BINARY_DIR) + "/pack/misc/frame.png.rle"))
        << "so has a large picture of long runs, although its PNG is smaller";
    RecordProperty("quick_forms", int(forms));
    RecordProperty("quick_pixels", int(pixels));
}

// Every scene file of the pack has its quick form beside it, made from its very bytes, and
// it holds exactly what parsing the JSON gives.
TEST_F(PackContents, QuickFormsOfSceneFilesHoldWhatTheirJsonParsesTo) {
    namespace fs = std::filesystem;
    size_t scenes = 0;
    for (const auto& e : fs::recursive_directory_iterator(std::string(PELORA_BINARY_DIR) + "/pack")) {
        std::string path = e.path().string();
        if (path.size() < 9 || path.compare(path.size() - 9, 9, ".csb.json") != 0) continue;
        std::vector<uint8_t> json, quick;
        ASSERT_TRUE(FileUtils::readFile(path, json)) << path;
        ASSERT_TRUE(FileUtils::readFile(path + eng::SceneQuick::suffix(), quick)) << path << " has no quick form";
        auto parsed = eng::parseScene(reinterpret_cast<const char*>(json.data()), json.size(), "x.csb");
        ASSERT_NE(parsed, nullptr) << path;
        std::string why;
        auto read = eng::SceneQuick::read(quick.data(), quick.size(), json.data(), json.size(), "x.csb", &why);
        ASSERT_NE(read, nullptr) << path << ": " << why;
        EXPECT_TRUE(*read == *parsed) << path;
        ++scenes;
    }
    EXPECT_GE(scenes, 100u);
}

// The pack's list of its files (written after the bake, with the quick forms) names
// every file in it and nothing else: a stale list would send look-ups to the wrong place.
TEST_F(PackContents, TheListOfFilesNamesEveryFileOfThePack) {
    namespace fs = std::filesystem;
    const fs::path pack = std::string(PELORA_BINARY_DIR) + "/pack";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileUtils::readFile((pack / FileUtils::packListName()).string(), bytes));
    std::string text(bytes.begin(), bytes.end());
    const std::string header = "pack-files/1\n";
    ASSERT_EQ(text.compare(0, header.size(), header), 0);
    std::set<std::string> listed;
    for (size_t at = header.size(), nl; at < text.size(); at = nl + 1) {
        nl = text.find('\n', at);
        ASSERT_NE(nl, std::string::npos) << "every line ends";
        listed.insert(text.substr(at, nl - at));
    }
    std::set<std::string> present;
    for (const auto& e : fs::recursive_directory_iterator(pack))
        if (e.is_regular_file() && e.path().filename() != FileUtils::packListName() &&
            e.path().filename() != eng::PackData::fileName())
            present.insert(fs::relative(e.path(), pack).generic_string());
    EXPECT_EQ(listed, present);
    EXPECT_TRUE(listed.count("misc/home.png") && listed.count("scenes/main/MainScene.csb.json.quick"));
}

// The archive the build writes holds every picture, run form and scene file of the pack,
// byte for byte as it is on disk now, and no sound.
TEST_F(PackContents, TheArchiveHoldsEveryPictureAndSceneFileAsItIsOnDisk) {
    namespace fs = std::filesystem;
    const std::string root = std::string(PELORA_BINARY_DIR) + "/pack";
    std::string why;
    auto archive = eng::PackData::open(root, &why);
    ASSERT_TRUE(archive) << why;
    size_t pictures = 0, sounds = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (rel.find('/') == std::string::npos) continue;  // the root's own files
        struct stat st;
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        const uint8_t* data = nullptr;
        size_t bytes = 0;
        const bool held = archive->find(rel, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, data, bytes);
        const std::string ext = e.path().extension().string();
        if (ext == ".mp3") {
            EXPECT_FALSE(held) << rel;
            ++sounds;
            continue;
        }
        ASSERT_TRUE(held) << rel;
        // Read past the engine, which may itself answer from the archive.
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(std::vector<uint8_t>(data, data + bytes), disk) << rel;
        pictures += ext == ".png";
    }
    EXPECT_GT(pictures, 400u);
    EXPECT_GT(sounds, 50u);
}

TEST_F(PackContents, ParticleFilesParseAndTheirPicturesExist) {
    for (const char* name : {"particles/explosion.plist", "particles/tinyExp.plist",
                             "particles/dressExp.plist", "particles/onPodium.plist"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> data = read(name);
        eng::ParticleSystem::Config c;
        std::string why;
        ASSERT_TRUE(eng::ParticleSystem::parse(std::string(data.begin(), data.end()), c, &why)) << why;
        EXPECT_GT(c.maxParticles, 0);
        EXPECT_NE(c.emissionRate, 0.f);
        if (!c.texture.empty()) {
            EXPECT_FALSE(FileUtils::get().findFile(c.texture).empty()) << c.texture;
        }
    }
}

TEST_F(PackContents, SplashSceneHasItsLongAnimationAndEveryPicture) {
    std::vector<uint8_t> data = read("splashLandWick.csb.json");
    json_t* j = loadJson(data, "splashLandWick.csb");
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(json_string_value(json_object_get(j, "format")), "scene-file/1");
    json_t* tl = json_object_get(j, "timeline");
    json_int_t length = json_integer_value(json_object_get(tl, "length"));
    EXPECT_GE(length, 100);
    bool found = false;
    size_t i;
    json_t* a;
    json_array_foreach(json_object_get(tl, "animations"), i, a) {
        if (str(json_object_get(a, "name")) != "timeLineSN") continue;
        found = true;
        json_int_t s = json_integer_value(json_object_get(a, "start"));
        json_int_t e = json_integer_value(json_object_get(a, "end"));
        EXPECT_GE(e - s + 1, 100);
        EXPECT_LT(e, length);
    }
    EXPECT_TRUE(found) << "no animation timeLineSN";

    std::set<std::string> pics;
    collectPictures(json_object_get(j, "root"), pics);
    json_t* t;
    json_array_foreach(json_object_get(tl, "tracks"), i, t) {
        if (str(json_object_get(t, "property")) != "picture") continue;
        size_t k;
        json_t* key;
        json_array_foreach(json_object_get(t, "keys"), k, key)
            pics.insert(str(json_object_get(key, "value")));
    }
    EXPECT_GE(pics.size(), 3u);
    for (const std::string& p : pics) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(picture(p).empty());
    }
    json_decref(j);
}

TEST_F(PackContents, SoundsAreWholeMp3StreamsOfAFittingLength) {
    // name, shortest, longest (seconds)
    struct Case { const char* name; double lo, hi; };
    const Case cases[] = {
        {"sounds/selection.mp3", 0.05, 0.5},
        {"sounds/startSP.mp3", 0.3, 3.0},
        {"allPubSounds/wick-tunes.mp3", 1.0, 4.0},
        {"sounds/success_0.mp3", 0.5, 3.0},
        {"sounds/success_1.mp3", 0.5, 3.0},
        {"sounds/success_2.mp3", 0.4, 3.0},
        {"sounds/mu_0.mp3", 0.5, 4.0},
        {"sounds/mu_1.mp3", 0.5, 4.0},
        {"sounds/mu_2.mp3", 0.5, 4.0},
        {"sounds/mu_3.mp3", 0.5, 4.0},
        {"buisness-plan/speaking/start.mp3", 1.0, 8.0},
        {"cooking-cookies/speaking/start.mp3", 1.0, 8.0},
        {"construction/speaking/start.mp3", 1.0, 8.0},
        {"planting-scene/speaking/start.mp3", 1.0, 8.0},
        {"shop-decoration-scene/speaking/start.mp3", 1.0, 8.0},
        {"contest-scene/speaking/start.mp3", 1.0, 8.0},
        // the short names of the story scenes reach the same file through "sounds"
        {"selection.mp3", 0.05, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double s = mp3Seconds(read(c.name));
        EXPECT_GE(s, c.lo);
        EXPECT_LE(s, c.hi);
    }
}

TEST(PackMp3, RejectsBytesThatAreNotAWholeStream) {
    std::vector<uint8_t> frame(208, 0);  // one MPEG-1 layer III frame, 64 kbit/s, 44.1 kHz
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x50;
    EXPECT_NEAR(mp3Seconds(frame), 1152.0 / 44100, 1e-9);
    std::vector<uint8_t> cut(frame.begin(), frame.end() - 1);
    EXPECT_EQ(mp3Seconds(cut), -1);
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_EQ(mp3Seconds(riff), -1);
    EXPECT_EQ(mp3Seconds({}), -1);
}
