// A contact sheet: many pictures shrunk into one PNG, left to right and top to bottom,
// each with a short caption under it (upper-case letters, digits and . _ - / : only;
// other characters show as blanks). The storyboard of `make play` ends with one.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"

namespace eng {

struct ContactSheetEntry {
    std::string path;     // a PNG file
    std::string caption;  // shown under its thumbnail
};

struct ContactSheetLayout {
    int columns = 0;       // thumbnails per row
    int thumbWidth = 0;    // pixels; thumbnails keep their picture's aspect
    int thumbHeight = 0;
};

// Columns and thumbnail size for `count` pictures: about as many columns as rows, the
// sheet at most about 1900 pixels wide, thumbnails 64 to 240 pixels wide (3:2).
ContactSheetLayout contactSheetLayout(size_t count);

// Builds the sheet in memory. Pictures that cannot be read get a dark red tile (and
// count in `unreadable`). An empty list gives an empty image.
Image buildContactSheet(const std::vector<ContactSheetEntry>& entries, size_t* unreadable = nullptr);

// Builds the sheet and writes it as a PNG. False when there is nothing to show or the
// file cannot be written.
bool writeContactSheet(const std::vector<ContactSheetEntry>& entries, const std::string& path);

// Shrinks a picture to w x h by averaging the source pixels each target pixel covers.
Image shrinkImage(const Image& src, int w, int h);

}  // namespace eng
