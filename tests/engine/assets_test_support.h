// Shared pieces of the asset, renderer and particle tests: a temporary resource root,
// pictures written into it, and a clean engine state after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"

namespace asset_test {

// A folder under /tmp that is removed with the object.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/pelora-assets-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

    // Writes bytes to a file under the folder, making its parent folders.
    std::string write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::path p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        return write(rel, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::filesystem::path path_;
};

// A picture of one straight RGBA colour.
inline eng::Image solidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    eng::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = r; img.rgba[i + 1] = g; img.rgba[i + 2] = b; img.rgba[i + 3] = a;
    }
    return img;
}

inline std::vector<uint8_t> pngOf(const eng::Image& img) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(eng::ImageCodec::encodePng(img, out));
    return out;
}

inline bool recorded(const std::string& kind, const std::string& name) {
    const auto& e = eng::MissingAssets::entries();
    return std::find(e.begin(), e.end(), eng::MissingAssets::Entry{kind, name}) != e.end();
}

// Every test starts and ends with a clean engine: default file lookup, an empty texture
// cache, no missing-asset records, a fresh director.
class EngineStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Engine::reset();
        eng::FileUtils::get().setResourceRoot(root.str());
        eng::FileUtils::get().setWritablePath(root / "data");
    }
    void TearDown() override { eng::Engine::reset(); }

    TempDir root;
};

}  // namespace asset_test
