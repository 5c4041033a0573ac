// TextureCache: every picture the game shows, decoded once and shared.
//
// Keyed by the resolved file name, so "home.png" and "misc/home.png" that find the same
// file share one texture. The cache holds one reference to each texture; sprites hold
// their own, so removing a texture from the cache never pulls it from under a sprite.
#pragma once

#include <map>
#include <string>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"

namespace eng {

class TextureCache {
public:
    static TextureCache& get();

    // Largest picture file read (bytes) and decoded (pixels).
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;

    // The texture of a picture file, loaded on first use. A missing or undecodable file is
    // recorded as a missing "file" asset and gives null.
    Texture* addImage(const std::string& file);
    // The cached texture for a file, or null; never loads, never records.
    Texture* getTextureForKey(const std::string& file) const;

    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& file);
    // Drops every texture the cache holds.
    void removeAllTextures();
    // Drops the textures nothing but the cache holds.
    void removeUnusedTextures();
    // Forgets whatever is cached for a file path that has just been rewritten (a capture),
    // so the next addImage reads the new picture.
    void invalidatePath(const std::string& fullPath);

    size_t size() const { return textures_.size(); }

    ~TextureCache();

private:
    TextureCache() = default;
    std::string keyFor(const std::string& file) const;

    std::map<std::string, Texture*> textures_;  // resolved path -> retained texture
    ImageLimits limits_;
};

}  // namespace eng
