// libpng reports errors by longjmp. Every function below that calls setjmp keeps only
// plain data in its frame, so the jump skips no destructor; the C++ objects (the pixel
// buffer, the output vector) belong to the callers, which run after the jump returned.
#include "engine/assets/ImageCodec.h"

#include <functional>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Crc32.h"

namespace eng {
namespace {

constexpr size_t kMaxChunkBytes = size_t(8) << 20;  // any single ancillary chunk

struct Codec {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t>* sink = nullptr;
    char error[160] = {0};
    bool rowsDone = false;
};

void onError(png_structp png, png_const_charp msg) {
    auto* c = static_cast<Codec*>(png_get_error_ptr(png));
    if (c && !c->error[0]) std::snprintf(c->error, sizeof c->error, "%s", msg ? msg : "png error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t len) {
    auto* c = static_cast<Codec*>(png_get_io_ptr(png));
    if (len > c->size - c->pos) png_error(png, "truncated file");
    std::memcpy(out, c->data + c->pos, len);
    c->pos += len;
}

void writeBytes(png_structp png, png_bytep in, png_size_t len) {
    auto* c = static_cast<Codec*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        c->sink->insert(c->sink->end(), in, in + len);
    } catch (...) {
        ok = false;
    }
    if (!ok) png_error(png, "out of memory");
}

void flushBytes(png_structp) {}

// Reads the header and sets up the transforms to 8-bit RGBA. Answers false on any error.
bool readHeader(Codec& c, const ImageLimits& limits, png_uint_32& w, png_uint_32& h) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_user_limits(c.png, png_uint_32(limits.maxWidth), png_uint_32(limits.maxHeight));
    png_set_chunk_malloc_max(c.png, kMaxChunkBytes);
    png_set_chunk_cache_max(c.png, 256);
#ifdef PNG_IGNORE_ADLER32
    // The zlib checksum costs a tenth of the decode; the chunk CRCs still catch damage,
    // and a bad stream still fails to inflate.
    png_set_option(c.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(c.png, c.info);

    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(c.png, c.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || uint64_t(w) * uint64_t(h) > uint64_t(limits.maxPixels)) {
        std::snprintf(c.error, sizeof c.error, "picture too large (%ux%u)", unsigned(w), unsigned(h));
        return false;
    }
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(c.png);
    if (png_get_valid(c.png, c.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(c.png);
    if (depth == 16) png_set_scale_16(c.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(c.png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(c.png, c.info, PNG_INFO_tRNS))
        png_set_filler(c.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(c.png);
    png_read_update_info(c.png, c.info);
    if (png_get_rowbytes(c.png, c.info) != size_t(w) * 4) {
        std::snprintf(c.error, sizeof c.error, "unexpected row layout");
        return false;
    }
    return true;
}

bool readRows(Codec& c, png_bytepp rows) {
    if (setjmp(png_jmpbuf(c.png))) return c.rowsDone;  // damage after the last row is harmless
    png_read_image(c.png, rows);
    c.rowsDone = true;
    png_read_end(c.png, nullptr);
    return true;
}

bool writeAll(Codec& c, png_uint_32 w, png_uint_32 h, png_bytepp rows) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_write_fn(c.png, &c, writeBytes, flushBytes);
    png_set_IHDR(c.png, c.info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Captures are written while the game runs. Trying every row filter and the default
    // deflate level took longer than the rest of a chapter; one filter (the left
    // neighbour, which suits drawn pictures) and a fast level cost a fraction of that
    // for a somewhat larger file.
    png_set_filter(c.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(c.png, 2);
    png_write_info(c.png, c.info);
    png_write_image(c.png, rows);
    png_write_end(c.png, nullptr);
    return true;
}

void setError(std::string* error, const char* text) {
    if (error) *error = text;
}

}  // namespace

bool ImageCodec::looksLikePng(const uint8_t* data, size_t size) {
    return data && size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

namespace {

// Reads the header; then, when `into` says where, the rows (every byte of them written,
// so the memory needs no clearing first). On failure the reason goes to `error`.
bool decodeInto(const uint8_t* data, size_t size, const ImageLimits& limits, int& width, int& height,
                const std::function<uint8_t*(int, int)>& into, std::string* error) {
    width = height = 0;
    if (!ImageCodec::looksLikePng(data, size)) {
        setError(error, "not a PNG");
        return false;
    }
    Codec c;
    c.data = data;
    c.size = size;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, onError, onWarning);
    if (!c.png) {
        setError(error, "out of memory");
        return false;
    }
    c.info = png_create_info_struct(c.png);
    bool ok = c.info != nullptr;
    png_uint_32 w = 0, h = 0;
    if (ok) {
        png_set_read_fn(c.png, &c, readBytes);
        ok = readHeader(c, limits, w, h);
    }
    if (ok && into) {
        try {
            uint8_t* out = into(int(w), int(h));
            if (!out) {
                std::snprintf(c.error, sizeof c.error, "out of memory");
                ok = false;
            } else {
                std::vector<png_bytep> rows(h);
                for (png_uint_32 y = 0; y < h; ++y) rows[y] = out + size_t(y) * w * 4;
                ok = readRows(c, rows.data());
            }
        } catch (const std::bad_alloc&) {
            std::snprintf(c.error, sizeof c.error, "out of memory");
            ok = false;
        }
    }
    png_destroy_read_struct(&c.png, c.info ? &c.info : nullptr, nullptr);
    if (!ok) {
        setError(error, c.error[0] ? c.error : "cannot decode");
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace

bool ImageCodec::decodePng(const uint8_t* data, size_t size, Image& out, std::string* error,
                           const ImageLimits& limits) {
    out = Image{};
    int w = 0, h = 0;
    bool ok = decodeInto(data, size, limits, w, h, [&out](int w, int h) {
        out.rgba.resize(size_t(w) * size_t(h) * 4);
        return out.rgba.data();
    }, error);
    if (!ok) {
        out = Image{};
        return false;
    }
    out.width = w;
    out.height = h;
    return true;
}

bool ImageCodec::readPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string* error,
                             const ImageLimits& limits) {
    // The header alone, read here: setting up the decoder for it cost as much as reading
    // the file, for every picture of a screen as it is built.
    width = height = 0;
    if (!looksLikePng(data, size)) {
        setError(error, "not a PNG");
        return false;
    }
    constexpr size_t kIhdrEnd = 8 + 8 + 13 + 4;  // signature, length and type, fields, CRC
    if (size < kIhdrEnd) {
        setError(error, "truncated file");
        return false;
    }
    auto be32 = [data](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    if (be32(8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        setError(error, "IHDR: missing");
        return false;
    }
    if (crc32Of(data + 12, 17) != be32(29)) {
        setError(error, "IHDR: CRC error");
        return false;
    }
    const uint32_t w = be32(16), h = be32(20);
    const unsigned depth = data[24], type = data[25];
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || w > uint32_t(limits.maxWidth) ||
        h > uint32_t(limits.maxHeight) || uint64_t(w) * uint64_t(h) > uint64_t(limits.maxPixels)) {
        char text[64];
        std::snprintf(text, sizeof text, "picture too large (%ux%u)", unsigned(w), unsigned(h));
        setError(error, text);
        return false;
    }
    // The depths each colour type may have: grey, -, RGB, palette, grey + alpha, -, RGBA.
    static const unsigned kDepths[7] = {1 | 2 | 4 | 8 | 16, 0, 8 | 16, 1 | 2 | 4 | 8, 8 | 16, 0, 8 | 16};
    if (type > 6 || depth > 16 || (depth & (depth - 1)) != 0 || !(kDepths[type] & depth)) {
        setError(error, "IHDR: bad colour type or bit depth");
        return false;
    }
    if (data[26] != 0 || data[27] != 0 || data[28] > 1) {
        setError(error, "IHDR: unknown compression, filter or interlace method");
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool ImageCodec::decodePngInto(const uint8_t* data, size_t size, int width, int height, uint8_t* out,
                               std::string* error, const ImageLimits& limits) {
    int w = 0, h = 0;
    return decodeInto(data, size, limits, w, h, [&](int w, int h) -> uint8_t* {
        return w == width && h == height ? out : nullptr;
    }, error);
}

bool ImageCodec::encodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || width > (1 << 20) || height > (1 << 20) || !rgba) return false;
    Codec c;
    c.sink = &out;
    c.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, onError, onWarning);
    if (!c.png) return false;
    c.info = png_create_info_struct(c.png);
    bool ok = c.info != nullptr;
    if (ok) {
        try {
            std::vector<png_bytep> rows(static_cast<size_t>(height));
            for (int y = 0; y < height; ++y)
                rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);
            ok = writeAll(c, png_uint_32(width), png_uint_32(height), rows.data());
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    png_destroy_write_struct(&c.png, c.info ? &c.info : nullptr);
    if (!ok) out.clear();
    return ok;
}

}  // namespace eng
