/*
 * Loads pictures by resolved path and shares one retained texture per path. A load in addImage
 * tries the textures in hand, then pixels kept under the file's stamp, then a baked run picture,
 * and last the PNG. stamps_ joins the two stores: when a texture leaves through letGo, its path
 * finds the stamp under which keep files its pixels. kept_, keptByStamp_ and keptBytes_ describe
 * one store and have to change together, with the list's order deciding what trimKept drops.
 */
#include "engine/assets/TextureCache.h"

#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/assets/RunPicture.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

TextureCache& TextureCache::get() { return Engine::get().textures(); }

TextureCache::~TextureCache() {
    removeAllTextures();
    dropKept();
}

// Expects the caller to have taken the texture out of textures_ already, and gives up the cache's
// reference to it. Only pixels the texture itself holds are saved: one still undecoded, or decoded
// in the background but never asked for, leaves nothing behind.
void TextureCache::letGo(const std::string& path, Texture* t) {
    auto stamp = stamps_.find(path);
    if (stamp != stamps_.end()) {
        if (t->isDecoded() && !stamp->second.empty())
            keep(stamp->second, t->decodedPixels(), t->width(), t->height());
        stamps_.erase(stamp);
    }
    // Comes last, since it may destroy the texture whose pixels and size were just read.
    t->release();
}

void TextureCache::keep(const std::string& stamp, std::shared_ptr<const DecodedPixels> pixels, int w, int h) {
    // A picture larger than the whole budget is refused here; once in the list it would make
    // trimKept drop every other entry and then itself.
    if (!pixels || pixels->rgba.size() > keptBudget_) return;
    if (auto it = keptByStamp_.find(stamp); it != keptByStamp_.end()) {
        keptBytes_ -= it->second->pixels->rgba.size();
        kept_.erase(it->second);
        keptByStamp_.erase(it);
    }
    keptBytes_ += pixels->rgba.size();
    kept_.push_front({stamp, std::move(pixels), w, h});
    keptByStamp_[stamp] = kept_.begin();
    trimKept();
}

void TextureCache::trimKept() {
    // With the default 64 MiB budget, sixteen 1024x1024 pictures at 4 MiB each just fit; a
    // seventeenth brings the total to 68 MiB and the entry at the back goes.
    while (keptBytes_ > keptBudget_ && !kept_.empty()) {
        keptBytes_ -= kept_.back().pixels->rgba.size();
        keptByStamp_.erase(kept_.back().stamp);
        kept_.pop_back();
    }
}

void TextureCache::setKeptBudget(size_t bytes) {
    keptBudget_ = bytes;
    trimKept();
}

void TextureCache::dropKept() {
    kept_.clear();
    keptByStamp_.clear();
    keptBytes_ = 0;
}

// Null sends the caller to the PNG, whether no baked file could be read or the one found is
// unusable; only the second case is logged.
std::shared_ptr<const std::vector<uint8_t>> TextureCache::quickForm(const std::string& path,
                                                                     const std::string& file,
                                                                     const std::vector<uint8_t>& png, int w,
                                                                     int h) const {
    auto runs = std::make_shared<std::vector<uint8_t>>();
    const std::string runsPath = path + RunPicture::suffix();
    if (!FileUtils::get().mayExist(runsPath) || !FileUtils::readFile(runsPath, *runs, kMaxFileBytes))
        return nullptr;  // none
    RunPicture::Header head;
    std::string why;
    if (!RunPicture::readHeader(runs->data(), runs->size(), head, &why, limits_)) {
    } else if (head.width != w || head.height != h ||
               !RunPicture::matches(runs->data(), runs->size(), head, png.data(), png.size())) {
        why = "not made from this picture, or damaged";
    } else {
        return runs;
    }
    // The PNG is the picture: it still shows, and a developer learns why it is slower.
    Log::write("texture: %s%s is unusable (%s); decoding the PNG", file.c_str(), RunPicture::suffix(), why.c_str());
    return nullptr;
}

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

    // One opening of the file tells its version and reads it (a path look-up costs as
    // much as reading a small picture); kept pixels of the same version need no decoding.
    auto data = std::make_shared<std::vector<uint8_t>>();
    std::string stamp;
    if (!FileUtils::readFile(path, *data, kMaxFileBytes, &stamp)) {
        Log::write("texture: cannot read %s", file.c_str());
        MissingAssets::record("file", file);
        return nullptr;
    }
    if (auto it = keptByStamp_.find(stamp); !stamp.empty() && it != keptByStamp_.end()) {
        const Kept& k = *it->second;
        // The new texture takes a share of the pixel buffer, so the buffer outlives the entry
        // erased below and can return to the store when the texture is let go.
        Texture* t = Texture::newFromDecoded(k.pixels, k.width, k.height, file);
        keptBytes_ -= k.pixels->rgba.size();
        kept_.erase(it->second);
        keptByStamp_.erase(it);
        if (t) {
            textures_[path] = t;
            stamps_[path] = stamp;
            return t;
        }
    }
    // Only the header now: the pixels are inflated when first drawn.
    int w = 0, h = 0;
    std::string why;
    if (!ImageCodec::readPngSize(data->data(), data->size(), w, h, &why, limits_)) {
        Log::write("texture: cannot decode %s: %s", file.c_str(), why.c_str());
        MissingAssets::record("file", file);
        return nullptr;
    }
    Texture* t = nullptr;
    if (auto runs = quickForm(path, file, *data, w, h)) t = Texture::newFromRuns(std::move(runs), w, h, file);
    else t = Texture::newFromPng(std::move(data), w, h, file);
    if (!t) {
        Log::write("texture: %s is too large (%dx%d)", file.c_str(), w, h);
        MissingAssets::record("file", file);
        return nullptr;
    }
    textures_[path] = t;  // the cache keeps the creator's reference
    stamps_[path] = stamp;
    // A texture made from kept pixels has returned earlier and is never queued, having nothing
    // left to decode.
    if (decodeAhead_) loaded_.push_back(path);
    return t;
}

void TextureCache::startDecodingLoaded() {
    std::vector<std::string> paths;
    paths.swap(loaded_);
    // Paths are looked up afresh because a texture may have been removed since it was loaded, and
    // one already decoded needs no thread.
    for (const std::string& path : paths)
        if (auto it = textures_.find(path); it != textures_.end() && !it->second->isReady())
            it->second->decodeAhead();
}

void TextureCache::removeTexture(Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            Texture* t = it->second;
            std::string path = it->first;
            textures_.erase(it);
            letGo(path, t);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& file) {
    std::string key = keyFor(file);
    if (!key.empty()) invalidatePath(key);
}

void TextureCache::invalidatePath(const std::string& fullPath) {
    // Kept pixels of an older version of the file never match its new stamp, but the
    // memory is better freed now.
    for (auto it = kept_.begin(); it != kept_.end();) {
        // The newline ends the path inside a stamp, so forgetting a.png leaves the entries of
        // a.png2 alone.
        if (it->stamp.compare(0, fullPath.size() + 1, fullPath + '\n') == 0) {
            keptBytes_ -= it->pixels->rgba.size();
            keptByStamp_.erase(it->stamp);
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    stamps_.erase(fullPath);
    auto it = textures_.find(fullPath);
    if (it == textures_.end()) return;
    Texture* t = it->second;
    textures_.erase(it);
    // Released directly and not through letGo, which could put the outdated pixels back in the
    // store.
    t->release();
}

void TextureCache::keepWrittenPicture(const std::string& fullPath, std::shared_ptr<const DecodedPixels> pixels,
                                      int width, int height) {
    // Runs before the checks below, so even rejected pixels leave no stale picture cached.
    invalidatePath(fullPath);
    if (!pixels || width <= 0 || height <= 0 || pixels->rgba.size() != size_t(width) * size_t(height) * 4) return;
    std::string stamp = FileUtils::stampOf(fullPath);
    if (!stamp.empty()) keep(stamp, std::move(pixels), width, height);
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture*> all;
    // textures_ is emptied before the first release, while stamps_ stays filled until letGo has
    // used it for each path.
    all.swap(textures_);
    loaded_.clear();
    for (auto& [key, t] : all) letGo(key, t);
    stamps_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the cache's own reference; a sprite holding the texture makes it 2 and
        // the entry stays.
        if (it->second->refCount() == 1) {
            Texture* t = it->second;
            std::string path = it->first;
            it = textures_.erase(it);
            letGo(path, t);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
