/*
 * Lays out pictures in a grid on one opaque RGBA image, each centred in its cell above a caption
 * in a built-in pixel font. buildContactSheet gets the grid from contactSheetLayout, paints the
 * background, then reads, shrinks and blends one picture after another. A picture that cannot be
 * read or decoded costs only its own tile. Drawing clips at the edges of the sheet, so the helpers
 * accept positions partly outside it. writeContactSheet adds PNG encoding and the file write.
 */
#include "engine/backend/sdl/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/FileUtils.h"

namespace eng {
namespace {

constexpr int kGap = 8;
constexpr int kGlyphScale = 2;
constexpr int kCharAdvance = 4 * kGlyphScale;  // 3 columns and one of space
// Text 10 pixels high plus 6 to spare: captions are drawn 3 pixels below the thumbnail, which
// leaves 3 below the text.
constexpr int kCaptionHeight = 5 * kGlyphScale + 6;
constexpr uint8_t kBackground[3] = {40, 40, 48};
constexpr uint8_t kCaption[3] = {235, 235, 235};
constexpr uint8_t kUnreadable[3] = {110, 20, 20};

// 3 x 5 glyphs, rows top to bottom.
struct Glyph {
    char c;
    // Fifteen characters of '0' or '1', three per row; the pixel at row r and column c is rows[r *
    // 3 + c].
    const char* rows;
};
constexpr Glyph kGlyphs[] = {
    {'0', "111101101101111"}, {'1', "010110010010111"}, {'2', "111001111100111"},
    {'3', "111001111001111"}, {'4', "101101111001001"}, {'5', "111100111001111"},
    {'6', "111100111101111"}, {'7', "111001001010010"}, {'8', "111101111101111"},
    {'9', "111101111001111"}, {'A', "010101111101101"}, {'B', "110101110101110"},
    {'C', "011100100100011"}, {'D', "110101101101110"}, {'E', "111100110100111"},
    {'F', "111100110100100"}, {'G', "011100101101011"}, {'H', "101101111101101"},
    {'I', "111010010010111"}, {'J', "001001001101010"}, {'K', "101101110101101"},
    {'L', "100100100100111"}, {'M', "101111111101101"}, {'N', "110101101101101"},
    {'O', "010101101101010"}, {'P', "110101110100100"}, {'Q', "010101101110011"},
    {'R', "110101110101101"}, {'S', "011100010001110"}, {'T', "111010010010010"},
    {'U', "101101101101111"}, {'V', "101101101101010"}, {'W', "101101111111101"},
    {'X', "101101010101101"}, {'Y', "101101010010010"}, {'Z', "111001010100111"},
    {'.', "000000000000010"}, {'-', "000000111000000"}, {'_', "000000000000111"},
    {'/', "001001010100100"}, {':', "000010000010000"},
};

// Lower-case letters share the upper-case glyphs. A character without a glyph, the space included,
// gives nullptr, which drawText shows as a blank.
const char* glyphFor(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

void setPixel(Image& img, int x, int y, const uint8_t rgb[3]) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    p[0] = rgb[0];
    p[1] = rgb[1];
    p[2] = rgb[2];
    p[3] = 255;
}

void drawText(Image& img, int x, int y, const std::string& text, int maxWidth) {
    // A caption is cut to the whole characters that fit: 30 for a thumbnail 240 pixels wide, 8 for
    // one of 64.
    size_t fits = size_t(std::max(0, maxWidth / kCharAdvance));
    std::string shown = text.size() > fits ? text.substr(0, fits) : text;
    for (size_t i = 0; i < shown.size(); ++i) {
        const char* rows = glyphFor(shown[i]);
        if (!rows) continue;
        // The position comes from the index, so a skipped character still takes up its 8 pixels.
        int gx = x + int(i) * kCharAdvance;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (rows[r * 3 + c] == '1')
                    for (int dy = 0; dy < kGlyphScale; ++dy)
                        for (int dx = 0; dx < kGlyphScale; ++dx)
                            setPixel(img, gx + c * kGlyphScale + dx, y + r * kGlyphScale + dy, kCaption);
    }
}

void fill(Image& img, int x0, int y0, int w, int h, const uint8_t rgb[3]) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) setPixel(img, x, y, rgb);
}

// Straight RGBA over the opaque sheet.
void blit(Image& dst, const Image& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            int dx = x0 + x, dy = y0 + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const uint8_t* s = &src.rgba[(size_t(y) * src.width + x) * 4];
            uint8_t* d = &dst.rgba[(size_t(dy) * dst.width + dx) * 4];
            unsigned a = s[3];
            // Adding 127 rounds to the nearest value. Source 200 with alpha 128 over 40 gives
            // (25600 + 5080 + 127) / 255 = 120; alpha 255 yields the source exactly and alpha 0
            // keeps the sheet.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a + d[k] * (255 - a) + 127) / 255);
            d[3] = 255;
        }
    }
}

}  // namespace

// For 10 pictures: 4 columns, 1900 / 4 - 8 = 467 clamped to 240, height 160. For 100: 10 columns
// and thumbnails of 182 x 121.
ContactSheetLayout contactSheetLayout(size_t count) {
    ContactSheetLayout l;
    if (count == 0) return l;
    l.columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    l.thumbWidth = std::clamp(1900 / l.columns - kGap, 64, 240);
    l.thumbHeight = l.thumbWidth * 2 / 3;
    return l;
}

// Each target pixel averages a box of source pixels. The size may also be larger than the source,
// in which case pixels are repeated. An empty source or a size of zero or less gives an empty
// image.
Image shrinkImage(const Image& src, int w, int h) {
    Image out;
    if (src.empty() || w <= 0 || h <= 0) return out;
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        // The 64-bit product avoids overflow for large pictures. Neighbouring boxes share their
        // bounds, so when shrinking no source row is skipped or counted twice: 10 rows into 4
        // gives 0-2, 2-5, 5-7 and 7-10, the end excluded.
        int sy0 = int(int64_t(y) * src.height / h);
        // At least one row, since the two bounds can coincide when the picture is being enlarged.
        int sy1 = std::max(sy0 + 1, int(int64_t(y + 1) * src.height / h));
        for (int x = 0; x < w; ++x) {
            int sx0 = int(int64_t(x) * src.width / w);
            int sx1 = std::max(sx0 + 1, int(int64_t(x + 1) * src.width / w));
            // Weighted by alpha so transparent pixels lend no colour.
            uint64_t sum[3] = {0, 0, 0}, alpha = 0, n = 0;
            for (int sy = sy0; sy < sy1 && sy < src.height; ++sy) {
                for (int sx = sx0; sx < sx1 && sx < src.width; ++sx) {
                    const uint8_t* p = &src.rgba[(size_t(sy) * src.width + sx) * 4];
                    for (int k = 0; k < 3; ++k) sum[k] += uint64_t(p[k]) * p[3];
                    alpha += p[3];
                    ++n;
                }
            }
            uint8_t* d = &out.rgba[(size_t(y) * w + x) * 4];
            // Colour is divided by the alpha sum, but alpha by the pixel count. An opaque pixel of
            // value 200 beside a transparent one gives colour 200 with alpha 128; a fully
            // transparent box gives 0 and avoids dividing by zero.
            for (int k = 0; k < 3; ++k) d[k] = alpha ? uint8_t((sum[k] + alpha / 2) / alpha) : 0;
            d[3] = n ? uint8_t((alpha + n / 2) / n) : 0;
        }
    }
    return out;
}

Image buildContactSheet(const std::vector<ContactSheetEntry>& entries, size_t* unreadable) {
    // Reset before the early return, so the caller's counter is valid for an empty list too.
    if (unreadable) *unreadable = 0;
    Image sheet;
    if (entries.empty()) return sheet;
    ContactSheetLayout l = contactSheetLayout(entries.size());
    // Rounds up so that a partly filled last row gets its space: 10 entries in 4 columns make (10
    // + 3) / 4 = 3 rows.
    int rows = int((entries.size() + size_t(l.columns) - 1) / size_t(l.columns));
    int cellW = l.thumbWidth + kGap, cellH = l.thumbHeight + kCaptionHeight + kGap;
    sheet.width = kGap + l.columns * cellW;
    sheet.height = kGap + rows * cellH;
    sheet.rgba.resize(size_t(sheet.width) * sheet.height * 4);
    // Also sets each alpha to 255, which blit relies on when it treats the sheet as opaque.
    fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);

    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 5 of a four-column sheet with 240 x 160 thumbnails is in column 1, row 1, at x = 8
        // + 248 = 256 and y = 8 + 184 = 192.
        int x = kGap + int(i % size_t(l.columns)) * cellW;
        int y = kGap + int(i / size_t(l.columns)) * cellH;
        std::vector<uint8_t> bytes;
        Image pic;
        bool ok = FileUtils::readFile(entries[i].path, bytes) &&
                  ImageCodec::decodePng(bytes.data(), bytes.size(), pic);
        if (!ok) {
            if (unreadable) ++*unreadable;
            fill(sheet, x, y, l.thumbWidth, l.thumbHeight, kUnreadable);
        } else {
            // The smaller ratio keeps the whole picture inside the cell: 640 x 960 in 240 x 160
            // becomes 107 x 160, with 66 pixels of background on the left.
            double fit = std::min(double(l.thumbWidth) / pic.width, double(l.thumbHeight) / pic.height);
            // A very narrow picture could round to 0, for which shrinkImage would return nothing
            // to draw.
            int tw = std::max(1, int(std::lround(pic.width * fit)));
            int th = std::max(1, int(std::lround(pic.height * fit)));
            blit(sheet, shrinkImage(pic, tw, th), x + (l.thumbWidth - tw) / 2, y + (l.thumbHeight - th) / 2);
        }
        drawText(sheet, x, y + l.thumbHeight + 3, entries[i].caption, l.thumbWidth);
    }
    return sheet;
}

bool writeContactSheet(const std::vector<ContactSheetEntry>& entries, const std::string& path) {
    Image sheet = buildContactSheet(entries);
    std::vector<uint8_t> png;
    // An empty list ends here as a failure, before any file is written.
    if (sheet.empty() || !ImageCodec::encodePng(sheet, png)) return false;
    return FileUtils::writeFileAtomically(path, png.data(), png.size());
}

}  // namespace eng
