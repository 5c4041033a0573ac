/*
 * Gates music and effects behind two stored switches and keeps the sound button's picture in step
 * with the music one. The switches are read once, at construction; after that toggleSound changes
 * the music switch in memory and in the store together, and leaves effects alone.
 */
#include "toolkit/Music.h"

#include "app/Keys.h"
#include "app/Store.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Menu.h"
#include "engine/scene/MenuItem.h"
#include "toolkit/Animations.h"

using namespace eng;

namespace {
const char* kSoundOn = "soundOn.png";
const char* kSoundOff = "soundOff.png";
}  // namespace

Music::Music()
    : musicOn(store::getBool(keys::soundState, false)), effectsOn(store::getBool(keys::effectState, false)) {
    setbackGroundMusicVolume(musicOn ? 1.0f : 0.0f);
}

void Music::playEffect(const std::string& file, bool loop) {
    if (!effectsOn) return;
    AudioEngine::shared().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::stopAllEffect() { AudioEngine::shared().stopAllEffects(); }

// With music off the request is dropped, not remembered: toggleSound later changes the volume but
// starts no track.
void Music::playbackGroundMusic(const std::string& file) {
    if (!musicOn) return;
    AudioEngine::shared().playBackgroundMusic(file, true);
}

void Music::setbackGroundMusicVolume(float volume) { AudioEngine::shared().setBackgroundMusicVolume(volume); }

void Music::addSoundButton(float x, float y, Node* layer) { addSoundButton(Vec2{x, y}, layer); }

// The button's callback holds this object, so it must outlive the button. A second call makes the
// new button the one that is hidden and repainted.
void Music::addSoundButton(Vec2 position, Node* layer) {
    const char* picture = musicOn ? kSoundOn : kSoundOff;
    soundItem = MenuItemImage::create(picture, picture, [this](Ref* sender) { menuSoundCallback(sender); });
    soundItem->setPosition(position);
    soundMenu = Menu::create({soundItem});
    soundMenu->setPosition({0, 0});
    layer->addChild(soundMenu, 2);
}

void Music::setSoundButtonVisible(bool visible) {
    if (!soundItem) return;
    soundItem->setVisible(visible);
    if (visible && soundMenu) soundMenu->resumeTouches();
}

void Music::menuSoundCallback(Ref* sender) {
    if (sender == soundItem) toggleSound();
}

void Music::toggleSound() {
    // While the scene touch gate is closed a press changes nothing, neither switch nor picture.
    if (!Animations::isSceneTouchEnable()) return;
    const char* picture;
    if (musicOn) {
        store::setBool(keys::soundState, false);
        musicOn = false;
        setbackGroundMusicVolume(0.0f);
        picture = kSoundOff;
    } else {
        store::setBool(keys::soundState, true);
        musicOn = true;
        setbackGroundMusicVolume(1.0f);
        picture = kSoundOn;
    }
    // Toggling also works on a screen that never added a button.
    if (soundItem) {
        soundItem->setNormalImage(picture);
        soundItem->setSelectedImage(picture);
    }
}
