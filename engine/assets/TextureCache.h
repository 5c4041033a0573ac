// TextureCache: every picture the game shows, decoded once and shared.
//
// Keyed by the resolved file name, so "home.png" and "misc/home.png" that find the same
// file share one texture. The cache holds one reference to each texture; sprites hold
// their own, so removing a texture from the cache never pulls it from under a sprite.
//
// Below the textures lies a budgeted store of decoded pixels: when the cache lets a
// drawn texture go (screens purge the cache as they start), its pixels stay there, and a
// later texture of the same file (same path, size and modification time) takes them
// instead of decoding again. The least recently used go first once over the budget.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"

namespace eng {

class TextureCache {
public:
    static TextureCache& get();

    // Largest picture file read (bytes) and decoded (pixels).
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;

    // The texture of a picture file, loaded on first use. A missing or undecodable file is
    // recorded as a missing "file" asset and gives null. A RunPicture baked beside the
    // file and made from it ("home.png.rle") is decoded instead of the PNG.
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
    // The same for a picture file just written from pixels in memory (a capture), whose
    // texture pixels are `pixels`: they are kept as a let-go texture's are, so the next
    // texture of the file, while it is as written, takes them instead of decoding it.
    void keepWrittenPicture(const std::string& fullPath, std::shared_ptr<const DecodedPixels> pixels, int width,
                            int height);

    size_t size() const { return textures_.size(); }

    // With decoding ahead on, the pictures loaded from files are decoded on background
    // threads once the next frame has been painted (startDecodingLoaded), so that they are
    // ready when a later frame shows them. Not at once: a new screen loads many more
    // pictures than its first frame draws, and that frame decodes its own on every thread
    // it has; background decoding then would only compete with it (for processors and for
    // fresh memory, whose first touch the kernel serves one page at a time).
    // Off at start (a headless run that draws nothing needs no pixels); a Renderer turns
    // it on.
    void setDecodeAhead(bool on) { decodeAhead_ = on; }
    bool decodeAhead() const { return decodeAhead_; }
    // Hands the pictures loaded since the last call, and not decoded yet, to the
    // background threads (a Renderer calls this after painting a frame).
    void startDecodingLoaded();
    // Pictures loaded and waiting for startDecodingLoaded.
    size_t loadedNotStarted() const { return loaded_.size(); }

    // Bytes of decoded pixels kept for textures that are gone (at most the budget).
    size_t keptBytes() const { return keptBytes_; }
    static constexpr size_t kKeptBudget = size_t(64) << 20;
    void setKeptBudget(size_t bytes);
    // Forgets every kept picture.
    void dropKept();

    ~TextureCache();

private:
    friend class Engine;
    TextureCache() = default;
    std::string keyFor(const std::string& file) const;
    // The RunPicture baked beside a PNG, when there is one made from these very bytes.
    std::shared_ptr<const std::vector<uint8_t>> quickForm(const std::string& path, const std::string& file,
                                                          const std::vector<uint8_t>& png, int w, int h) const;

    // Called with a texture the cache stops holding.
    void letGo(const std::string& path, Texture* t);
    void keep(const std::string& stamp, std::shared_ptr<const DecodedPixels> pixels, int w, int h);
    void trimKept();

    struct Kept {
        std::string stamp;  // path, size and modification time of the file
        std::shared_ptr<const DecodedPixels> pixels;
        int width, height;
    };
    std::map<std::string, Texture*> textures_;  // resolved path -> retained texture
    std::map<std::string, std::string> stamps_;  // resolved path -> its file's stamp when loaded
    std::list<Kept> kept_;                        // most recently kept first
    std::map<std::string, std::list<Kept>::iterator> keptByStamp_;
    size_t keptBytes_ = 0, keptBudget_ = kKeptBudget;
    bool decodeAhead_ = false;
    std::vector<std::string> loaded_;  // resolved paths loaded since startDecodingLoaded
    ImageLimits limits_;
};

}  // namespace eng
