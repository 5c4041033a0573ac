// ParticleSystem: a node that emits small dots (or small copies of a picture) that fly,
// fall, shrink and fade. Described by a particle file (docs/particle-format.md).
//
// A system is simulated on the frame clock while it is on the stage, one step a frame,
// with its own seeded random source, so the same file gives the same particles every
// run. Particles are emitted at the system's position in the scene and then move in scene
// space: moving the system later does not drag the particles already out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

class ParticleSystem : public Node {
public:
    // Colour of a particle, each channel 0..255 (a = opacity).
    struct Rgba {
        float r = 255.f, g = 255.f, b = 255.f, a = 255.f;
    };

    // What a particle file holds; every value is bounded when read.
    struct Config {
        int maxParticles = 50;        // alive at once
        float emissionRate = -1.f;    // per second; < 0 = maxParticles / life
        float duration = -1.f;        // seconds of emission; -1 = endless
        float life = 1.f, lifeVariance = 0.f;            // seconds
        float speed = 100.f, speedVariance = 0.f;        // points per second
        float angle = 90.f, angleVariance = 0.f;         // degrees, counter-clockwise from +x
        Vec2 gravity{0.f, 0.f};                          // points per second squared
        Vec2 positionVariance{0.f, 0.f};                 // +- points around the emitter
        float startSize = 8.f, startSizeVariance = 0.f;  // points (diameter)
        float endSize = 8.f, endSizeVariance = 0.f;      // < 0: stays at the start size
        Rgba startColor{}, endColor{255.f, 255.f, 255.f, 0.f};
        std::string texture;  // a picture to draw each particle with; empty = soft dots
    };

    struct Particle {
        Vec2 position;  // scene space
        Vec2 velocity;
        float age = 0.f, life = 1.f;
        float startSize = 0.f, endSize = 0.f;
        Rgba startColor, endColor;
    };

    // A system described by a particle file. A missing or unreadable file is recorded as
    // a missing "file" asset and gives a system that emits nothing.
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* createWithConfig(const Config& config);
    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithConfig(const Config& config);

    // Parses a particle file's text. False (with a reason) when it is not one.
    static bool parse(const std::string& text, Config& out, std::string* error = nullptr);

    // Starts emitting from the beginning (particles already out are removed).
    void resetSystem();
    // Stops emitting; particles already out live on to the end of their life.
    void stopSystem();
    // True while emitting.
    bool isActive() const { return active_; }
    // No particle alive and not emitting.
    bool isFinished() const { return !active_ && particles_.empty(); }
    // True when the file could not be loaded (the system stays empty).
    bool isEmpty() const { return empty_; }

    void setDuration(float seconds) { config_.duration = seconds; }
    float getDuration() const { return config_.duration; }
    const Config& getConfig() const { return config_; }
    const std::vector<Particle>& getParticles() const { return particles_; }
    size_t getParticleCount() const { return particles_.size(); }
    // The random source is seeded from the file name unless reseeded here.
    void setSeed(uint64_t seed) { random_.seed(seed); }

    // One simulation step (the frame clock calls it while the system is on the stage).
    void update(float dt);

    void onEnter() override;
    void draw(Canvas& canvas, const Affine& world, float opacity) override;

protected:
    ParticleSystem() = default;
    ~ParticleSystem() override;
    template <class T, class... A> friend T* createAndInit(A&&...);

private:
    void emitOne(Vec2 origin);

    Config config_;
    std::vector<Particle> particles_;
    Random random_;
    Texture* texture_ = nullptr;  // retained
    double emitCounter_ = 0.0;  // particles due, fractions carried over
    double elapsed_ = 0.0;
    bool active_ = false;
    bool empty_ = false;
    std::string file_;
};

}  // namespace eng
