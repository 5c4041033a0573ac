// The process-wide downloader of the cross-promotion feeds and pictures. It outlives
// every screen. Fetching is not built yet: callForLinks asks for nothing, so the
// promotion values keep the "NULL"/false values the splash writes.
#pragma once

class PromotionDownloader {
public:
    static PromotionDownloader* getInstance();
    void callForLinks();
    int callCount() const { return calls_; }

private:
    PromotionDownloader() = default;
    int calls_ = 0;
};
