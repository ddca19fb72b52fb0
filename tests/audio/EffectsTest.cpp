// The synthesized effects: each one finite, within full scale, audible, free of
// clicks at its ends, distinct from every other; pitches that follow the game
// land on the notes they are meant to.
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <string>
#include <vector>

#include "audio/Effects.h"
#include "SignalMeasures.h"

namespace {
constexpr int kRate = EffectBank::kSampleRate;

struct Clip {
    const char* name;
    Effect effect;
    int variant;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Clip& c, std::ostream* os) { *os << c.name; }

const Clip kClips[] = {
    {"PickUpLowest", Effect::PickUp, 0},
    {"PickUpHighest", Effect::PickUp, kPickUpSteps - 1},
    {"Land", Effect::Land, 0},
    {"BreakOffOneBox", Effect::BreakOff, 0},
    {"BreakOffEightBoxes", Effect::BreakOff, kBreakOffSteps - 1},
    {"Crash", Effect::Crash, 0},
    {"Coin", Effect::Coin, 0},
    {"FeverStart", Effect::FeverStart, 0},
    {"FeverLoop", Effect::FeverLoop, 0},
    {"HeightStepFirst", Effect::HeightStep, 0},
    {"HeightStepLast", Effect::HeightStep, kHeightSteps - 1},
    {"TruckLoad", Effect::TruckLoad, 0},
    {"Fanfare", Effect::Fanfare, 0},
    {"Button", Effect::Button, 0},
    {"GameOverPrompt", Effect::GameOverPrompt, 0},
    {"Music", Effect::Music, 0},
};

bool Loops(Effect e) { return e == Effect::FeverLoop || e == Effect::Music; }

class EachEffect : public ::testing::TestWithParam<Clip> {};

TEST_P(EachEffect, IsFiniteWithinFullScaleAndAudible) {
    const Clip c = GetParam();
    const std::vector<float> x = SynthesizeEffect(c.effect, c.variant, kRate);
    ASSERT_GT(x.size(), static_cast<std::size_t>(kRate / 50)) << "shorter than 20 ms";
    float peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(std::isfinite(x[i])) << "sample " << i;
        peak = std::max(peak, std::fabs(x[i]));
    }
    EXPECT_LE(peak, 0.9f);  // headroom for the mix
    EXPECT_GT(peak, 0.1f);
    EXPECT_GT(measure::Rms(x.data(), x.size()), 0.01);
}

TEST_P(EachEffect, StartsAndEndsWithoutAClick) {
    const Clip c = GetParam();
    const std::vector<float> x = SynthesizeEffect(c.effect, c.variant, kRate);
    ASSERT_GE(x.size(), 2u);
    if (Loops(c.effect)) {
        // The wrap from the last sample to the first is no bigger a step than the clip takes anyway.
        float largestStep = 0;
        for (std::size_t i = 1; i < x.size(); ++i) largestStep = std::max(largestStep, std::fabs(x[i] - x[i - 1]));
        EXPECT_LE(std::fabs(x.front() - x.back()), largestStep);
    } else {
        EXPECT_LT(std::fabs(x.front()), 0.02f);
        EXPECT_LT(std::fabs(x.back()), 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, EachEffect, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<Clip>& i) { return std::string(i.param.name); });

TEST(Effects, EveryEffectSoundsDifferentFromEveryOther) {
    // Two effects differ when their spectra point different ways or one lasts
    // clearly longer; the same clip twice would fail both.
    std::vector<std::vector<float>> clips;
    for (int e = 0; e < kEffectCount; ++e) clips.push_back(SynthesizeEffect(static_cast<Effect>(e), 0, kRate));
    for (int a = 0; a < kEffectCount; ++a) {
        for (int b = a + 1; b < kEffectCount; ++b) {
            const double cosine = measure::Cosine(measure::Profile(clips[a], kRate), measure::Profile(clips[b], kRate));
            const double ra = static_cast<double>(clips[a].size()), rb = static_cast<double>(clips[b].size());
            const double lengthRatio = std::max(ra, rb) / std::min(ra, rb);
            EXPECT_TRUE(cosine < 0.9 || lengthRatio > 1.3)
                << EffectName(static_cast<Effect>(a)) << " and " << EffectName(static_cast<Effect>(b))
                << ": spectra " << cosine << " alike, lengths " << lengthRatio << " apart";
        }
    }
}

struct Pitch {
    const char* name;
    Effect effect;
    int amount;  // tower height, or marker number
    double hz;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Pitch& c, std::ostream* os) { *os << c.name; }

// Pick-ups climb G major pentatonic from G4; the finish steps climb semitones from C4.
const Pitch kPitches[] = {
    {"FirstBoxIsG4", Effect::PickUp, 1, 392.00},
    {"SecondBoxIsA4", Effect::PickUp, 2, 440.00},
    {"FourthBoxIsD5", Effect::PickUp, 4, 587.33},
    {"SixthBoxIsG5", Effect::PickUp, 6, 784.00},
    {"ThirteenthBoxIsB6", Effect::PickUp, 13, 1975.53},
    {"SixteenthBoxFallsBackToE6", Effect::PickUp, 16, 1318.51},
    {"FortiethBoxIsE6", Effect::PickUp, 40, 1318.51},
    {"FirstMarkerIsC4", Effect::HeightStep, 1, 261.63},
    {"ThirteenthMarkerIsC5", Effect::HeightStep, 13, 523.25},
    {"LastMarkerIsF6", Effect::HeightStep, 30, 1396.91},
};

class EffectPitch : public ::testing::TestWithParam<Pitch> {};

TEST_P(EffectPitch, SoundsItsNote) {
    const Pitch p = GetParam();
    const int variant = p.effect == Effect::PickUp ? PickUpVariant(p.amount) : HeightStepVariant(p.amount);
    const std::vector<float> x = SynthesizeEffect(p.effect, variant, kRate);
    EXPECT_NEAR(measure::ZeroCrossingHz(x, kRate, 0.01, 0.11), p.hz, p.hz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectPitch, ::testing::ValuesIn(kPitches),
                         [](const ::testing::TestParamInfo<Pitch>& i) { return std::string(i.param.name); });

// A long run's pick-ups stay a tune: never above the top of the climb, and
// after it no note twice in a row and every note of the phrase in every ten.
TEST(Effects, TallTowerPickUpsWanderBelowTheTopAndNeverRepeatANote) {
    for (int h = 1; h <= kPickUpClimb; ++h) EXPECT_EQ(PickUpVariant(h), h - 1);
    int previous = PickUpVariant(kPickUpClimb);
    for (int h = kPickUpClimb + 1; h <= 300; ++h) {
        const int v = PickUpVariant(h);
        EXPECT_LE(v, kPickUpClimb - 1) << "box " << h;
        EXPECT_GE(v, kPickUpClimb - 6) << "box " << h;
        EXPECT_NE(v, previous) << "box " << h << " repeats the note before it";
        previous = v;
    }
    std::set<int> phrase;
    for (int h = 100; h < 110; ++h) phrase.insert(PickUpVariant(h));
    EXPECT_EQ(phrase.size(), 6u);
}

TEST(Effects, CrackFallsWithEveryBoxLost) {
    double previous = 1e9;
    for (int lost : {1, 2, 4, 8}) {
        const double centroid = measure::CentroidHz(SynthesizeEffect(Effect::BreakOff, BreakOffVariant(lost), kRate), kRate);
        EXPECT_LT(centroid, previous) << lost << " boxes lost";
        previous = centroid;
    }
    // Twelve boxes sound like eight: the ladder ends there.
    EXPECT_EQ(BreakOffVariant(12), BreakOffVariant(8));
    EXPECT_EQ(BreakOffVariant(0), BreakOffVariant(1));
}

TEST(Effects, TheBankHoldsEveryVariant) {
    const EffectBank bank = SynthesizeEffects();
    EXPECT_EQ(bank.Clip(Effect::PickUp, 3), SynthesizeEffect(Effect::PickUp, 3, kRate));
    EXPECT_EQ(bank.Clip(Effect::HeightStep, 29), SynthesizeEffect(Effect::HeightStep, 29, kRate));
    // Beyond the ladder the top clip answers.
    EXPECT_EQ(&bank.Clip(Effect::BreakOff, 99), &bank.Clip(Effect::BreakOff, kBreakOffSteps - 1));
    EXPECT_EQ(&bank.Clip(Effect::Coin, 5), &bank.Clip(Effect::Coin, 0));
}

}  // namespace
