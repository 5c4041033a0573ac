// Particle-file parser under libFuzzer: any byte sequence is parsed; whatever parses is run
// for a second of frames and drawn, so the values the parser lets through also reach the
// simulation and the renderer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::ParticleSystem::Config c;
    std::string why;
    if (!eng::ParticleSystem::parse(std::string(reinterpret_cast<const char*>(data), size), c, &why)) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    c.texture.clear();  // no file lookups from the fuzzer
    eng::ParticleSystem* p = eng::ParticleSystem::createWithConfig(c);
    p->retain();
    p->setPosition(480, 320);
    eng::Renderer r(96, 64);
    for (int i = 0; i < 30; ++i) p->update(1.f / 30.f);
    if (p->getParticleCount() > size_t(c.maxParticles)) __builtin_trap();
    r.render(p);
    p->release();
    eng::Engine::reset();
    return 0;
}
