// LevelTheme: the look of a band of levels, from scene data. When the level
// starts it reads the stored level and, for every material it lists, takes the
// colour of the entry with the highest fromLevel at or below that level; the
// sky (the camera's background, which the distance fades into) is chosen the
// same way. A material a band leaves out keeps the colour of the band before.
//
// Materials are shared by name, so one write recolours every renderer of the
// scene and of its templates (chunks copied later included).
#pragma once

#include <string>
#include <vector>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Registry.h"

struct ThemeSky {
    int fromLevel = 1;
    Color sky = Color::White();
    static const RecordInfo& Info();
};

struct ThemeColour {
    int fromLevel = 1;
    std::string material;
    Color color = Color::White();
    static const RecordInfo& Info();
};

class LevelTheme : public BehaviourOf<LevelTheme> {
public:
    static constexpr const char* kClassName = "LevelTheme";

    std::vector<ThemeSky> skies;
    std::vector<ThemeColour> colours;

    // The sky of `level`, or null when no entry starts at or below it.
    const ThemeSky* SkyFor(int level) const;
    // The colour `material` takes at `level`, or null when the theme leaves it alone.
    const ThemeColour* ColourFor(const std::string& material, int level) const;
    // Recolours the scene's materials and the main camera's sky for `level`.
    void Apply(int level);

    void OnStart() override;
};
