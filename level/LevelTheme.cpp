/*
 * Applies the palette for the stored level once at start-up: Apply sets the camera background,
 * then recolours materials in place, first on live objects and then on templates. Both passes
 * share one set of handled materials. The lookups return pointers into the theme's own vectors, so
 * a result holds only until those vectors change.
 */
#include "level/LevelTheme.h"

#include <functional>
#include <set>

#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"

const RecordInfo& ThemeSky::Info() {
    static const RecordInfo info =
        MakeRecord<ThemeSky>("ThemeSky", {Field("fromLevel", &ThemeSky::fromLevel), Field("sky", &ThemeSky::sky)});
    return info;
}

const RecordInfo& ThemeColour::Info() {
    static const RecordInfo info = MakeRecord<ThemeColour>(
        "ThemeColour", {Field("fromLevel", &ThemeColour::fromLevel), Field("material", &ThemeColour::material),
                        Field("color", &ThemeColour::color)});
    return info;
}

REGISTER_BEHAVIOUR(LevelTheme, Field("skies", &LevelTheme::skies), Field("colours", &LevelTheme::colours));

REGISTER_VALIDATOR(LevelTheme, [](const Behaviour& b, std::vector<std::string>& problems) {
    const auto& t = static_cast<const LevelTheme&>(b);
    for (size_t i = 0; i < t.skies.size(); ++i)
        if (t.skies[i].fromLevel < 1)
            problems.push_back("skies[" + std::to_string(i) + "].fromLevel must be 1 or more (levels start at 1)");
    for (size_t i = 0; i < t.colours.size(); ++i) {
        if (t.colours[i].fromLevel < 1)
            problems.push_back("colours[" + std::to_string(i) + "].fromLevel must be 1 or more (levels start at 1)");
        if (t.colours[i].material.empty())
            problems.push_back("colours[" + std::to_string(i) + "].material names no material");
    }
});

const ThemeSky* LevelTheme::SkyFor(int level) const {
    const ThemeSky* best = nullptr;
    // Entries may stand in any order: with starts at 1, 10 and 20, level 12 picks the one at 10.
    // Of two equal starts the later entry wins, through the >=.
    for (const ThemeSky& s : skies)
        if (s.fromLevel <= level && (!best || s.fromLevel >= best->fromLevel)) best = &s;
    return best;
}

const ThemeColour* LevelTheme::ColourFor(const std::string& material, int level) const {
    const ThemeColour* best = nullptr;
    for (const ThemeColour& c : colours)
        if (c.material == material && c.fromLevel <= level && (!best || c.fromLevel >= best->fromLevel)) best = &c;
    return best;
}

void LevelTheme::Apply(int level) {
    // Without a matching entry the camera keeps its background.
    if (const ThemeSky* s = SkyFor(level))
        if (Camera* cam = Engine::Get().MainCamera()) cam->background = s->sky;
    // Leaves only after the sky is set, so a theme with skies alone still works.
    if (colours.empty()) return;
    std::set<const Material*> done;
    std::function<void(SceneObject&)> recolour = [&](SceneObject& o) {
        auto* r = o.Get<MeshRenderer>();
        Material* m = r ? r->GetMaterial() : nullptr;
        // Marked as done before the lookup, so a material shared by many renderers is searched for
        // once, even if no entry matches.
        if (m && done.insert(m).second)
            if (const ThemeColour* c = ColourFor(m->name, level)) m->color = c->color;
    };
    Scene& scene = Engine::Get().scene;
    scene.ForEachObject(recolour);
    // Templates hold materials no live object may use yet (the chunks still to come).
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        recolour(o);
        // Walks down the children by hand; walk is a std::function so that the lambda can call
        // itself.
        for (int i = 0; i < o.ChildCount(); ++i) walk(*o.Child(i));
    };
    for (SceneObject* t : scene.TemplateRoots()) walk(*t);
}

void LevelTheme::OnStart() {
    Apply(StoredProgress::Level(Settings()));
}
