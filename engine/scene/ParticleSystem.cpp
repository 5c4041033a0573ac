/*
 * Loads particle settings from JSON, moves the particles and draws them. parse() checks a whole
 * file before its Config reaches initWithConfig(), which takes the texture and starts emission; a
 * file that cannot be read or parsed leaves an empty system. onEnter() schedules update(), which
 * ages the living particles, drops the dead and emits new ones at the node's place in the scene.
 * Positions are kept in scene space, so moving the node changes where new particles start and
 * leaves those already out alone. draw() maps them into the frame.
 */
#include "engine/scene/ParticleSystem.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/scene/Canvas.h"

namespace eng {
namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
const char* const kUpdateKey = "particles.update";

uint64_t hashName(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    // Read as unsigned so that bytes above 127 hash alike whether plain char is signed or not.
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};

// Reads the optional number `key` into out, within [lo, hi]. False on a wrong type or a
// value out of range.
bool readNumber(json_t* obj, const char* key, float lo, float hi, float& out, std::string& why) {
    json_t* v = json_object_get(obj, key);
    // A missing key succeeds and leaves `out` at its default. A JSON null is a value, so it fails
    // the type check below.
    if (!v) return true;
    if (!json_is_number(v)) {
        why = std::string(key) + " is not a number";
        return false;
    }
    double d = json_number_value(v);
    // Tested as a double, before narrowing to float could round the value.
    if (!std::isfinite(d) || d < lo || d > hi) {
        why = std::string(key) + " is out of range";
        return false;
    }
    out = float(d);
    return true;
}

bool readPair(json_t* obj, const char* key, float lo, float hi, Vec2& out, std::string& why) {
    json_t* v = json_object_get(obj, key);
    if (!v) return true;
    if (!json_is_array(v) || json_array_size(v) != 2) {
        why = std::string(key) + " is not a pair of numbers";
        return false;
    }
    float xy[2];
    for (size_t i = 0; i < 2; ++i) {
        json_t* e = json_array_get(v, i);
        // A wrong type becomes NAN, so the single test below refuses it along with values out of
        // range.
        double d = json_is_number(e) ? json_number_value(e) : NAN;
        if (!std::isfinite(d) || d < lo || d > hi) {
            why = std::string(key) + " holds a value that is not a number in range";
            return false;
        }
        xy[i] = float(d);
    }
    // Written only once both numbers have passed, so a failure leaves `out` as it was.
    out = {xy[0], xy[1]};
    return true;
}

bool readColor(json_t* obj, const char* key, ParticleSystem::Rgba& out, std::string& why) {
    json_t* v = json_object_get(obj, key);
    if (!v) return true;
    if (!json_is_array(v) || json_array_size(v) != 4) {
        why = std::string(key) + " is not [r, g, b, a]";
        return false;
    }
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        json_t* e = json_array_get(v, i);
        double d = json_is_number(e) ? json_number_value(e) : NAN;
        if (!std::isfinite(d) || d < 0 || d > 255) {
            why = std::string(key) + " channels must be numbers 0..255";
            return false;
        }
        c[i] = float(d);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// --- loading ------------------------------------------------------------------------------

bool ParticleSystem::parse(const std::string& text, Config& out, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (text.size() > kMaxFileBytes) return fail("file too large");
    json_error_t jerr;
    // The pointer drops the JSON tree on every return, and the values borrowed from it below live
    // only that long. A repeated key counts as an error.
    std::unique_ptr<json_t, JsonDeleter> root(
        json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &jerr));
    if (!root) return fail(std::string("not JSON: ") + jerr.text);
    json_t* o = root.get();
    if (!json_is_object(o)) return fail("not a JSON object");
    json_t* format = json_object_get(o, "format");
    // The format key is optional; when present it must match exactly.
    if (format && (!json_is_string(format) ||
                   std::string(json_string_value(format)) != "particle-file/1"))
        return fail("unknown format");

    // Values are gathered in a local Config, so a failed parse never leaves `out` half filled.
    Config c;
    float maxParticles = float(c.maxParticles);
    // The chain stops at the first failure, so `why` describes the first bad key in this order.
    bool ok = readNumber(o, "maxParticles", 0, 5000, maxParticles, why) &&
              readNumber(o, "emissionRate", -1, 100000, c.emissionRate, why) &&
              readNumber(o, "duration", -1, 3600, c.duration, why) &&
              readNumber(o, "life", 0.001f, 60, c.life, why) &&
              readNumber(o, "lifeVariance", 0, 60, c.lifeVariance, why) &&
              readNumber(o, "speed", -10000, 10000, c.speed, why) &&
              readNumber(o, "speedVariance", 0, 10000, c.speedVariance, why) &&
              readNumber(o, "angle", -3600, 3600, c.angle, why) &&
              readNumber(o, "angleVariance", 0, 3600, c.angleVariance, why) &&
              readPair(o, "gravity", -100000, 100000, c.gravity, why) &&
              readPair(o, "positionVariance", 0, 10000, c.positionVariance, why) &&
              readNumber(o, "startSize", 0, 2048, c.startSize, why) &&
              readNumber(o, "startSizeVariance", 0, 2048, c.startSizeVariance, why) &&
              readNumber(o, "endSize", -1, 2048, c.endSize, why) &&
              readNumber(o, "endSizeVariance", 0, 2048, c.endSizeVariance, why) &&
              readColor(o, "startColor", c.startColor, why) &&
              readColor(o, "endColor", c.endColor, why);
    if (!ok) return fail(why);
    // The range check above lets through values between -1 and 0, such as -0.5. Only -1 itself has
    // a meaning: a rate worked out from the capacity, or for duration, no end.
    if (c.emissionRate < 0 && c.emissionRate != -1) return fail("emissionRate must be -1 or >= 0");
    if (c.duration < 0 && c.duration != -1) return fail("duration must be -1 or >= 0");
    // The fraction is cut off: 12.7 becomes 12.
    c.maxParticles = int(maxParticles);
    if (json_t* tex = json_object_get(o, "texture")) {
        if (!json_is_string(tex) || json_string_length(tex) > 256)
            return fail("texture is not a file name");
        c.texture = json_string_value(tex);
    }
    out = c;
    return true;
}

ParticleSystem* ParticleSystem::create(const std::string& file) {
    ParticleSystem* p = createAndInit<ParticleSystem>();
    // The result needs no check: a bad file still yields a system, only an empty one.
    if (p) p->initWithFile(file);
    return p;
}

ParticleSystem* ParticleSystem::createWithConfig(const Config& config) {
    ParticleSystem* p = createAndInit<ParticleSystem>();
    if (p) p->initWithConfig(config);
    return p;
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

bool ParticleSystem::init() { return true; }

bool ParticleSystem::initWithFile(const std::string& file) {
    file_ = file;
    std::string text, why;
    Config c;
    if (!FileUtils::get().getStringFromFile(file, text, kMaxFileBytes)) {
        // Missing (already recorded) or unreadable: an empty system that never emits.
        MissingAssets::record("file", file);
        // Unlike active_, this flag survives resetSystem(), which therefore cannot start a system
        // that has no settings. initWithConfig() clears it.
        empty_ = true;
        active_ = false;
        return true;
    }
    if (!parse(text, c, &why)) {
        Log::write("particles: %s is not a particle file: %s", file.c_str(), why.c_str());
        MissingAssets::record("file", file);
        empty_ = true;
        active_ = false;
        return true;
    }
    initWithConfig(c);
    // The seed depends only on the file name, so systems made from the same file start from the
    // same seed.
    random_.seed(hashName(file));
    return true;
}

bool ParticleSystem::initWithConfig(const Config& config) {
    config_ = config;
    // A Config built in code has not been through parse(). A negative count would turn huge in the
    // size_t conversions.
    config_.maxParticles = std::clamp(config_.maxParticles, 0, 5000);
    if (texture_) texture_->release();
    texture_ = nullptr;
    if (!config_.texture.empty()) {
        texture_ = TextureCache::get().addImage(config_.texture);
        // Without a texture, whether none is named or none was loaded, draw() falls back to dots.
        if (texture_) texture_->retain();
    }
    particles_.clear();
    // Room for the full count is taken up front, so emission never reallocates the list.
    particles_.reserve(size_t(config_.maxParticles));
    empty_ = false;
    resetSystem();
    return true;
}

// --- running --------------------------------------------------------------------------------

void ParticleSystem::resetSystem() {
    particles_.clear();
    emitCounter_ = 0.0;
    elapsed_ = 0.0;
    active_ = !empty_;
}

void ParticleSystem::stopSystem() {
    // Only emission ends; update() goes on moving the particles already out until they die.
    active_ = false;
    emitCounter_ = 0.0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Follows the base call, which sets running_; before it, the timer would be added paused.
    schedule([this](float dt) { update(dt); }, kUpdateKey);
}

void ParticleSystem::emitOne(Vec2 origin) {
    const Config& c = config_;
    // Spreads evenly named variances to both sides: a life of 2 with variance 0.5 gives 1.5 to
    // 2.5. Each call draws the next random number, so reordering the calls below changes the
    // pattern a seed gives.
    auto spread = [this](float v) { return v * random_.range(-1.f, 1.f); };
    Particle p;
    p.position = {origin.x + spread(c.positionVariance.x), origin.y + spread(c.positionVariance.y)};
    // The floor keeps age / life in draw() from dividing by zero when the variance exceeds the
    // life.
    p.life = std::max(0.001f, c.life + spread(c.lifeVariance));
    float speed = c.speed + spread(c.speedVariance);
    // Angle 0 points along x and 90 along y: speed 100 at 90 degrees gives a velocity of about (0,
    // 100).
    float angle = (c.angle + spread(c.angleVariance)) * kDegToRad;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.startSize = std::max(0.f, c.startSize + spread(c.startSizeVariance));
    // A negative end size keeps the particle at its own start size, variance included.
    p.endSize = c.endSize < 0 ? p.startSize : std::max(0.f, c.endSize + spread(c.endSizeVariance));
    p.startColor = c.startColor;
    p.endColor = c.endColor;
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0.f)) return;
    // Particles already out move first; the ones emitted now start at the emitter.
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position: from rest, with gravity y of -100 and dt of 0.1,
        // velocity becomes -10 and the particle moves by -1.
        p.velocity += config_.gravity * dt;
        p.position += p.velocity * dt;
    }
    // The dead go before emission, so their room can be filled in the same step.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
    if (!active_) return;

    elapsed_ += dt;
    // The derived rate replaces particles about as fast as they die: 100 particles with a life of
    // 2 give 50 a second.
    float rate = config_.emissionRate >= 0 ? config_.emissionRate
                                           : float(config_.maxParticles) / config_.life;
    // Fractions carry over: at 30 a second and dt of 0.05 the counter reaches 1.5, one particle
    // leaves, and the remaining 0.5 makes 2 on the next step.
    emitCounter_ += double(dt) * double(rate);
    Vec2 origin = convertToWorldSpace({0.f, 0.f});
    size_t cap = size_t(config_.maxParticles);
    // The tolerance keeps "30 a second at 30 frames a second" at one a frame despite
    // rounding in dt.
    constexpr double kSlack = 1e-6;
    while (emitCounter_ >= 1.0 - kSlack && particles_.size() < cap) {
        emitOne(origin);
        emitCounter_ -= 1.0;
    }
    // A full system does not save up particles for a burst when room frees.
    if (particles_.size() >= cap) emitCounter_ = std::min(emitCounter_, 1.0);
    // Tested after emission, so the final step still emits. A duration of 0 therefore allows one
    // step, and -1 never stops.
    if (config_.duration >= 0.f && elapsed_ + kSlack >= config_.duration) stopSystem();
}

// --- drawing -------------------------------------------------------------------------------

void ParticleSystem::draw(Canvas& canvas, const Affine& world, float opacity) {
    if (particles_.empty()) return;
    // Particles live in scene space: scene -> frame = (node -> frame) * (scene -> node).
    Affine view = world * getWorldToNodeTransform();
    // The square root of the area scale gives one length factor even for uneven scales: 2 by 8
    // gives 4. Dots need it because they get a plain radius, while textures are drawn through
    // `view`.
    float pixelScale = std::sqrt(std::fabs(view.a * view.d - view.b * view.c));
    for (const Particle& p : particles_) {
        // Share of life spent: age 0.5 of 2 gives 0.25, so a size going from 40 to 0 is now 30.
        float t = std::clamp(p.age / p.life, 0.f, 1.f);
        float size = lerpf(p.startSize, p.endSize, t);
        // Brings alpha from 0..255 to 0..1 and applies the inherited opacity.
        float a = lerpf(p.startColor.a, p.endColor.a, t) / 255.f * opacity;
        if (size <= 0.f || a <= 0.f) continue;
        float r = lerpf(p.startColor.r, p.endColor.r, t);
        float g = lerpf(p.startColor.g, p.endColor.g, t);
        float b = lerpf(p.startColor.b, p.endColor.b, t);
        if (texture_) {
            // Centres the square on the particle, in scene units.
            Rect dst{p.position.x - size * 0.5f, p.position.y - size * 0.5f, size, size};
            // Clamped before the cast, because colours from a Config built in code are not
            // range-checked and converting an out-of-range float to uint8_t is undefined.
            Color3 tint{uint8_t(std::clamp(r, 0.f, 255.f)), uint8_t(std::clamp(g, 0.f, 255.f)),
                        uint8_t(std::clamp(b, 0.f, 255.f))};
            canvas.drawTexture(*texture_, Rect{0, 0, float(texture_->width()), float(texture_->height())},
                                 dst, view, a, tint, false);
        } else {
            canvas.drawDot(view.apply(p.position), size * 0.5f * pixelScale,
                             DrawColor{r / 255.f, g / 255.f, b / 255.f, a});
        }
    }
}

}  // namespace eng
