#include "engine/assets/Texture.h"

#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/RunPicture.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

bool sizeOk(int width, int height) {
    return width > 0 && height > 0 && width <= Texture::kMaxSide && height <= Texture::kMaxSide;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Rounded c * a / 255.
inline uint8_t mul255(unsigned c, unsigned a) {
    unsigned v = c * a + 128;
    return uint8_t((v + (v >> 8)) >> 8);
}

inline void premultiplyPixel(const uint8_t* s, uint8_t* d) {
    unsigned a = s[3];
    if (a == 255) {
        if (d != s) std::memcpy(d, s, 4);
        return;
    }
    d[0] = mul255(s[0], a);
    d[1] = mul255(s[1], a);
    d[2] = mul255(s[2], a);
    d[3] = uint8_t(a);
}

// Premultiplies n pixels from src into dst (which may be src); answers whether all were
// opaque. Most of a picture is opaque or clear: eight pixels at a time are looked at with
// one branch-free test of their alpha bytes and, when all are opaque, moved as one block
// (or, in place, left as they are), when all are clear, zeroed.
bool premultiply(const uint8_t* src, uint8_t* dst, size_t n) {
    unsigned allAlpha = 255;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8_t* s = src + 4 * i;
        uint8_t* d = dst + 4 * i;
        // Alpha is the last byte of each pixel: the high byte of each 32-bit half on a
        // little-endian load, the low one on a big-endian load; a mask covering both
        // positions of each half is all ones only when every alpha is 255.
        uint64_t w[4];
        std::memcpy(w, s, 32);
        uint64_t all = w[0] & w[1] & w[2] & w[3];
        constexpr uint64_t kAlpha = kLittleEndian ? 0xFF000000FF000000ull : 0x000000FF000000FFull;
        bool opaque = (all & kAlpha) == kAlpha;
        if (opaque) {
            if (d != s) std::memcpy(d, s, 32);
            continue;
        }
        // Clear pixels (the margins of most sprites) premultiply to zero, whatever colour.
        if (((w[0] | w[1] | w[2] | w[3]) & kAlpha) == 0) {
            allAlpha = 0;
            std::memset(d, 0, 32);
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            allAlpha &= s[4 * k + 3];
            premultiplyPixel(s + 4 * k, d + 4 * k);
        }
    }
    for (; i < n; ++i) {
        allAlpha &= src[4 * i + 3];
        premultiplyPixel(src + 4 * i, dst + 4 * i);
    }
    return allAlpha == 255;
}

}  // namespace

Texture* Texture::newFromRGBA(int width, int height, const uint8_t* src, const std::string& name) {
    if (!sizeOk(width, height) || !src) return nullptr;
    auto* t = new Texture();
    t->width_ = width;
    t->height_ = height;
    t->name_ = name;
    size_t n = size_t(width) * size_t(height);
    auto d = std::make_shared<DecodedPixels>();
    d->rgba.resize(n * 4);
    d->opaque = premultiply(src, d->rgba.data(), n);
    t->pixels_ = std::move(d);
    return t;
}

Texture* Texture::adoptRGBA(int width, int height, std::vector<uint8_t>&& rgba, const std::string& name) {
    size_t n = sizeOk(width, height) ? size_t(width) * size_t(height) : 0;
    if (n == 0 || rgba.size() != n * 4) return nullptr;
    Texture* t = newFromRGBA(width, height, rgba.data(), name);
    std::vector<uint8_t>().swap(rgba);
    return t;
}


struct PictureDecode {
    std::once_flag once;
    std::shared_ptr<const std::vector<uint8_t>> file;
    bool runs = false;  // the file is a RunPicture, not a PNG
    int width = 0, height = 0;
    std::shared_ptr<const DecodedPixels> result;
    std::string failure;
    std::atomic<bool> done{false};

    void run() {
        std::call_once(once, [this] {
            size_t n = size_t(width) * size_t(height);
            auto d = std::make_shared<DecodedPixels>();
            d->rgba.resize(n * 4);  // not cleared: the decoder writes every byte
            std::string why = "no picture data";
            ImageLimits limits;
            limits.maxWidth = limits.maxHeight = Texture::kMaxSide;
            limits.maxPixels = std::max(limits.maxPixels, n);
            bool opaque = false;
            if (file && runs &&
                RunPicture::decode(file->data(), file->size(), width, height, d->rgba.data(), opaque, &why)) {
                d->opaque = opaque;  // premultiplied by the baker
            } else if (file && !runs &&
                       ImageCodec::decodePngInto(file->data(), file->size(), width, height, d->rgba.data(), &why,
                                                 limits)) {
                d->opaque = premultiply(d->rgba.data(), d->rgba.data(), n);
            } else {
                std::memset(d->rgba.data(), 0, d->rgba.size());
                failure = why;
            }
            result = std::move(d);
            file.reset();
            done.store(true, std::memory_order_release);
        });
    }
};

namespace {

// Two threads that decode pictures ahead of their first drawing, oldest request first. A
// request whose texture is gone by then (only the queue still holds it) is dropped.
class DecodeAhead {
public:
    // Urgent requests (pictures about to be drawn) go before the rest.
    void add(std::shared_ptr<PictureDecode> job, bool urgent) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (urgent) jobs_.push_front(std::move(job));
            else jobs_.push_back(std::move(job));
            while (threads_ < 2 && !noThreads_) {
                try {
                    std::thread([this] { loop(); }).detach();  // lives as long as the process
                    ++threads_;
                } catch (const std::system_error&) {
                    noThreads_ = true;  // a build without threads: pictures decode when drawn
                }
            }
            if (threads_ == 0) jobs_.clear();
        }
        wake_.notify_one();
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            std::shared_ptr<PictureDecode> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            if (job.use_count() > 1) job->run();
            job.reset();
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<PictureDecode>> jobs_;
    int threads_ = 0;
    bool noThreads_ = false;
};

DecodeAhead* g_queue = nullptr;  // never destroyed: its threads may outlive main

DecodeAhead& decodeAheadQueue() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_queue = new DecodeAhead();
        // A forked child has none of the threads: it starts a queue of its own (what was
        // queued is decoded when drawn).
        pthread_atfork(nullptr, nullptr, [] { g_queue = new DecodeAhead(); });
    });
    return *g_queue;
}

}  // namespace

Texture* Texture::newFromPng(std::shared_ptr<const std::vector<uint8_t>> file, int width, int height,
                             const std::string& name) {
    if (!sizeOk(width, height) || !file) return nullptr;
    auto* t = new Texture();
    t->width_ = width;
    t->height_ = height;
    t->name_ = name;
    auto job = std::make_shared<PictureDecode>();
    job->file = std::move(file);
    job->width = width;
    job->height = height;
    t->pending_ = std::move(job);
    return t;
}

Texture* Texture::newFromRuns(std::shared_ptr<const std::vector<uint8_t>> file, int width, int height,
                              const std::string& name) {
    Texture* t = newFromPng(std::move(file), width, height, name);
    if (t) t->pending_->runs = true;
    return t;
}

Texture* Texture::newFromDecoded(std::shared_ptr<const DecodedPixels> pixels, int width, int height,
                                 const std::string& name) {
    size_t n = sizeOk(width, height) ? size_t(width) * size_t(height) : 0;
    if (n == 0 || !pixels || pixels->rgba.size() != n * 4) return nullptr;
    auto* t = new Texture();
    t->width_ = width;
    t->height_ = height;
    t->name_ = name;
    t->pixels_ = std::move(pixels);
    return t;
}

void Texture::decode() const {
    decodeQuietly();
    if (failure_.empty()) return;
    Log::write("texture: cannot decode %s: %s", name_.c_str(), failure_.c_str());
    MissingAssets::record("file", name_);
    failure_.clear();
}

void Texture::decodeQuietly() const {
    if (pixels_) return;
    if (!pending_) {  // cannot happen: a texture has pixels or a decode
        auto d = std::make_shared<DecodedPixels>();
        d->rgba.assign(size_t(width_) * size_t(height_) * 4, 0);
        pixels_ = std::move(d);
        return;
    }
    pending_->run();
    pixels_ = pending_->result;
    failure_ = pending_->failure;
    pending_.reset();
}

bool Texture::isReady() const {
    return pixels_ || (pending_ && pending_->done.load(std::memory_order_acquire));
}

void Texture::decodeAhead(bool urgent) const {
    if (pending_) decodeAheadQueue().add(pending_, urgent);
}

Texture* Texture::createFromRGBA(int width, int height, const uint8_t* src, const std::string& name) {
    Texture* t = newFromRGBA(width, height, src, name);
    if (t) t->autorelease();
    return t;
}

}  // namespace eng
