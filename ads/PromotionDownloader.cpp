/*
 * Hands out one shared object whose callForLinks only counts calls.
 */
#include "ads/PromotionDownloader.h"

PromotionDownloader* PromotionDownloader::getInstance() {
    static PromotionDownloader instance;
    return &instance;
}

void PromotionDownloader::callForLinks() { ++calls_; }
