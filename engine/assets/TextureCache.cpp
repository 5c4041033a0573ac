#include "engine/assets/TextureCache.h"

#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/core/Log.h"

namespace eng {

TextureCache& TextureCache::get() {
    static TextureCache* cache = new TextureCache();  // lives for the whole process
    return *cache;
}

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyFor(const std::string& file) const {
    return FileUtils::get().findFile(file);
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    std::string key = keyFor(file);
    if (key.empty()) return nullptr;
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}

Texture* TextureCache::addImage(const std::string& file) {
    std::string path = FileUtils::get().fullPathForFilename(file);
    if (path.empty()) return nullptr;
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;

    std::vector<uint8_t> data;
    if (!FileUtils::readFile(path, data, kMaxFileBytes)) {
        Log::write("texture: cannot read %s", file.c_str());
        MissingAssets::record("file", file);
        return nullptr;
    }
    Image img;
    std::string why;
    if (!ImageCodec::decodePng(data.data(), data.size(), img, &why, limits_)) {
        Log::write("texture: cannot decode %s: %s", file.c_str(), why.c_str());
        MissingAssets::record("file", file);
        return nullptr;
    }
    Texture* t = Texture::adoptRGBA(img.width, img.height, std::move(img.rgba), file);
    if (!t) {
        Log::write("texture: %s is too large (%dx%d)", file.c_str(), img.width, img.height);
        MissingAssets::record("file", file);
        return nullptr;
    }
    textures_[path] = t;  // the cache keeps the creator's reference
    return t;
}

void TextureCache::removeTexture(Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            Texture* t = it->second;
            textures_.erase(it);
            t->release();
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& file) {
    std::string key = keyFor(file);
    if (!key.empty()) invalidatePath(key);
}

void TextureCache::invalidatePath(const std::string& fullPath) {
    auto it = textures_.find(fullPath);
    if (it == textures_.end()) return;
    Texture* t = it->second;
    textures_.erase(it);
    t->release();
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture*> all;
    all.swap(textures_);
    for (auto& [key, t] : all) t->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->refCount() == 1) {
            Texture* t = it->second;
            it = textures_.erase(it);
            t->release();
        } else {
            ++it;
        }
    }
}

}  // namespace eng
