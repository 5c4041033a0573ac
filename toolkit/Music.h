// Music: the only way the game plays sound. It wraps the engine's audio (one music
// channel, any number of effects) with the two persisted switches "soundState" (music)
// and "effectState" (effects), and owns the sound button screens show in a corner.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace eng {
class Layer;
class Menu;
class MenuItemImage;
class Node;
class Ref;
}  // namespace eng

class Music {
public:
    // Reads both switches (absent reads as off) and applies the music one to the volume.
    Music();
    virtual ~Music() = default;

    void playEffect(const std::string& file, bool loop);
    void stopAllEffect();
    void playbackGroundMusic(const std::string& file);
    void setbackGroundMusicVolume(float volume);

    void addSoundButton(float x, float y, eng::Node* layer);
    void addSoundButton(eng::Vec2 position, eng::Node* layer);
    void menuSoundCallback(eng::Ref* sender);
    void toggleSound();

    bool isMusicOn() const { return musicOn; }
    bool isEffectsOn() const { return effectsOn; }
    eng::MenuItemImage* getSoundItem() const { return soundItem; }
    // Hides the sound button (a photo is taken without it) or shows it again; shown again
    // it answers touches even when every listener was removed in between.
    void setSoundButtonVisible(bool visible);

private:
    bool musicOn = false;
    bool effectsOn = false;
    eng::MenuItemImage* soundItem = nullptr;
    eng::Menu* soundMenu = nullptr;
};
