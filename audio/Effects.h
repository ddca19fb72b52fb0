// Effects: every sound of the game, synthesized once at start-up from the
// building blocks in Synth.h (what each is made of is said in Effects.cpp).
// Effects whose pitch follows the game (the pick-up by tower height, the crack
// by the number of boxes lost, the finish steps by marker) come as a ladder of
// variants, one clip per step.
#pragma once

#include <string>
#include <vector>

enum class Effect {
    PickUp,          // a box flies onto the tower; one clip per tower height
    Land,            // the box settles on top
    BreakOff,        // boxes break off; one clip per number lost
    Crash,           // the collision that ends the run
    Coin,            // a coin collected or paid out
    FeverStart,      // the fever bar filled
    FeverLoop,       // loops while fever lasts
    HeightStep,      // a height marker passed at the finish; one clip per marker
    TruckLoad,       // a box loaded onto a truck
    Fanfare,         // the result screen
    Button,          // a button press
    GameOverPrompt,  // the try-again prompt
    Music,           // the quiet music loop
};
inline constexpr int kEffectCount = static_cast<int>(Effect::Music) + 1;
const char* EffectName(Effect e);

// Variants per effect (1 for effects of a single clip).
inline constexpr int kPickUpSteps = 16;     // three octaves of a pentatonic scale
inline constexpr int kPickUpClimb = 13;     // boxes the pick-up climbs for, one step each
inline constexpr int kBreakOffSteps = 8;    // 1..7 boxes lost, then 8 or more
inline constexpr int kHeightSteps = 30;     // one per marker of the finish ladder
int VariantCount(Effect e);

struct EffectBank {
    static constexpr int kSampleRate = 48000;
    // clips[effect][variant], mono at kSampleRate.
    std::vector<std::vector<std::vector<float>>> clips;

    const std::vector<float>& Clip(Effect e, int variant = 0) const;
};

// Builds every clip; takes a few tens of milliseconds.
EffectBank SynthesizeEffects();
// One clip alone, for tests and for listening to a single effect.
std::vector<float> SynthesizeEffect(Effect e, int variant, int rate);

// The variant a game event picks: the pick-up climbs one step per box for
// kPickUpClimb boxes, then wanders below that top (never higher); the crack falls with every box lost; the finish steps go
// one per marker (marker 1 is the lowest). Out-of-range amounts are held.
int PickUpVariant(int towerHeight);
int BreakOffVariant(int boxesLost);
int HeightStepVariant(int marker);
