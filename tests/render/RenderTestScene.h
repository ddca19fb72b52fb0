// A scene built in code for the renderer's tests and benchmark: a camera behind
// a runner figure carrying a tower of boxes, a full track of chunks with
// walls, loose boxes, coins and trees, a canvas with labels and a progress bar,
// and a ladder of height markers with their labels in the world.
#pragma once

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

// Handles to what a test or benchmark may want to change or inspect after the build. The pointers
// do not own anything: the objects belong to the engine's scene and the handles are good only as
// long as they live there.
struct RenderScene {
    SceneObject* camera = nullptr;
    SceneObject* runner = nullptr;
    SceneObject* figure = nullptr;
    Animator* animator = nullptr;
    // From the bottom up; these are the unscaled parents, and the mesh sits on a child of each.
    std::vector<SceneObject*> towerBoxes;
    SceneObject* canvas = nullptr;
    TextLabel* levelLabel = nullptr;
    TextLabel* scoreLabel = nullptr;
    Slider* progress = nullptr;
    std::vector<TextLabel*> markerLabels;
    int meshObjects = 0;  // objects with a mesh renderer, the figure excluded
};

namespace render_scene {

// Meshes in this scene are added through here, which keeps meshObjects right. With the defaults it
// comes to 150 tower boxes + 12 chunks * 23 parts = 426.
inline MeshRenderer* Mesh(RenderScene& s, SceneObject* o, MeshPrimitive m, Color c) {
    auto* r = o->Add<MeshRenderer>();
    r->mesh = m;
    r->GetMaterial()->color = c;
    ++s.meshObjects;
    return r;
}

inline SceneObject* Part(Engine& e, RenderScene& s, const char* name, SceneObject* parent, Vec3 pos,
                         Vec3 scale, MeshPrimitive m, Color c) {
    SceneObject* o = e.scene.Create(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale(scale);
    Mesh(s, o, m, c);
    return o;
}

// The default outline has zero alpha, so a label has none unless asked. The size is in the
// parent's units: 44 under a marker scaled by 0.02 is 0.88 in the world.
inline TextLabel* Label(Engine& e, SceneObject* parent, const char* name, Vec3 pos, const std::string& text,
                        float size, Color c, Color outline = {0, 0, 0, 0}) {
    SceneObject* o = e.scene.Create(name, parent);
    o->SetLocalPosition(pos);
    auto* l = o->Add<TextLabel>();
    l->text = text;
    l->fontSize = size;
    l->color = c;
    l->outline = outline;
    return l;
}

}  // namespace render_scene

// Builds the scene into the engine's current scene; objects wake at the next frame.
inline RenderScene BuildRenderScene(Engine& e, int towerBoxes = 150, int chunks = 12) {
    using namespace render_scene;
    RenderScene s;
    const Color road{0.42f, 0.45f, 0.52f, 1}, grass{0.47f, 0.78f, 0.38f, 1}, crate{0.96f, 0.68f, 0.32f, 1};
    const Color wall{0.91f, 0.3f, 0.38f, 1}, coin{1.0f, 0.8f, 0.15f, 1}, tree{0.3f, 0.65f, 0.35f, 1};

    s.camera = e.scene.Create("Main Camera");
    s.camera->tag = "MainCamera";
    // Behind and above the runner, who stands at the origin, and tilted 24 degrees down the track.
    s.camera->SetLocalPosition({0, 8.5f, -11});
    s.camera->SetLocalEuler({24, 0, 0});
    s.camera->Add<Camera>();

    s.runner = e.scene.Create("Player");
    s.runner->tag = "Player";
    s.figure = e.scene.Create("Figure", s.runner);
    s.animator = s.figure->Add<Animator>();
    s.animator->SetInteger("CharAnimStat", 2);
    s.animator->SetFloat("RunFactor", 1.76f);
    SceneObject* tower = e.scene.Create("TowerRoot", s.runner);
    tower->SetLocalPosition({0, 1.1f, 0.6f});
    for (int i = 0; i < towerBoxes; ++i) {
        SceneObject* box = e.scene.Create("Box", tower);
        box->tag = "Box";
        // The tower bends more the higher it goes, since the sideways shift grows with t squared.
        // Box 0 is straight; box 40 has t = 1, so it sits about 0.32 to the side at height 20.45
        // and leans 6 degrees.
        const float t = static_cast<float>(i) / 40.0f;
        box->SetLocalPosition({0.35f * t * t * std::sin(t * 2.0f), 0.45f + 0.5f * static_cast<float>(i), 0});
        box->SetLocalEuler({0, 0, -6.0f * t});
        // The scale goes on the child, so the box object itself keeps a scale of 1. The height of
        // 0.48 leaves a thin gap at the 0.5 spacing.
        SceneObject* body = Part(e, s, "Body", box, {}, {0.96f, 0.48f, 0.96f}, MeshPrimitive::Box, crate);
        (void)body;
        s.towerBoxes.push_back(box);
    }

    for (int c = 0; c < chunks; ++c) {
        SceneObject* chunk = e.scene.Create("Chunk");
        // The spacing equals the ground's length of 60, so chunks meet end to end: the first
        // covers z -10 to 50, the next 50 to 110.
        chunk->SetLocalPosition({0, 0, 20.0f + 60.0f * static_cast<float>(c)});
        Part(e, s, "Ground", chunk, {0, -0.5f, 0}, {11, 1, 60}, MeshPrimitive::Box, road);
        // Grass 33 wide centred at 22 starts at 5.5, the road's edge. Its top is at -0.05, just
        // under the road's at 0.
        Part(e, s, "GrassL", chunk, {-22, -0.55f, 0}, {33, 1, 60}, MeshPrimitive::Box, grass);
        Part(e, s, "GrassR", chunk, {22, -0.55f, 0}, {33, 1, 60}, MeshPrimitive::Box, grass);
        for (int k = 0; k < 4; ++k) {
            // Rows at -24, -9, 6 and 21. The furthest part, the last coin at 21 + 8 = 29, still
            // lies inside the chunk's half length of 30.
            const float z = -24.0f + 15.0f * static_cast<float>(k);
            const float x = (k % 2 == 0 ? -2.5f : 2.5f);
            Part(e, s, "Wall", chunk, {x, 1.0f, z}, {4, 2, 0.6f}, MeshPrimitive::Box, wall);
            // On the other side from the wall, whose side alternates from row to row.
            Part(e, s, "Loose", chunk, {-x, 0.25f, z + 5}, {0.96f, 0.48f, 0.96f}, MeshPrimitive::Box, crate);
            SceneObject* coinObj = Part(e, s, "Coin", chunk, {0, 1.0f, z + 8}, {0.8f, 0.06f, 0.8f},
                                        MeshPrimitive::Cylinder, coin);
            // Turns the thin axis from upright to along the track, so the coin shows its flat face
            // to the camera.
            coinObj->SetLocalEuler({90, 0, 0});
            Part(e, s, "Trunk", chunk, {k % 2 ? -9.0f : 10.0f, 0.8f, z}, {0.4f, 0.8f, 0.4f},
                 MeshPrimitive::Cylinder, {0.55f, 0.38f, 0.25f, 1});
            Part(e, s, "Crown", chunk, {k % 2 ? -9.0f : 10.0f, 2.4f, z}, {2.2f, 2.4f, 2.2f},
                 MeshPrimitive::Sphere, tree);
        }
    }

    // Height markers beside the track, their labels in the world.
    for (int m = 0; m < 10; ++m) {
        SceneObject* marker = e.scene.Create("HeightMarker");
        marker->SetLocalPosition({-4.2f, 1.0f + 2.5f * static_cast<float>(m), 40});
        // Panel and label are sized in interface units; this scale makes the 150 x 70 panel 3 x
        // 1.4 in the world.
        marker->SetLocalScale({0.02f, 0.02f, 0.02f});
        SceneObject* panel = e.scene.Create("Panel", marker);
        auto* img = panel->Add<Image>();
        img->size = {150, 70};
        img->cornerRadius = 14;
        img->color = {0.2f, 0.22f, 0.3f, 0.9f};
        // The label's z of -1 puts it 0.02 nearer the camera than its panel. Texts run from 5M to
        // 50M while the markers rise by only 2.5 each.
        s.markerLabels.push_back(
            Label(e, panel, "Label", {0, 0, -1}, std::to_string(5 * (m + 1)) + "M", 44, Color::White()));
    }

    s.canvas = e.scene.Create("Canvas");
    s.canvas->Add<Canvas>();
    SceneObject* bar = e.scene.Create("TopBar", s.canvas);
    // Canvas positions count from the centre, so in a 1280 high layout the bar is centred at 640 +
    // 560 = 1200.
    bar->SetLocalPosition({0, 560, 0});
    auto* plate = bar->Add<Image>();
    plate->size = {660, 90};
    // Half the plate's height of 90, which makes its ends round.
    plate->cornerRadius = 45;
    plate->color = {0.1f, 0.14f, 0.3f, 0.55f};
    s.levelLabel = Label(e, bar, "Level", {-230, 0, 0}, "LEVEL 1", 38, Color::White());
    SceneObject* progress = e.scene.Create("Progress", bar);
    progress->SetLocalPosition({60, 0, 0});
    s.progress = progress->Add<Slider>();
    s.progress->size = {380, 26};
    s.progress->fillColor = {0.35f, 0.9f, 0.45f, 1};
    s.progress->SetValue(0.4f);
    s.scoreLabel =
        Label(e, s.canvas, "Score", {0, 420, 0}, "128", 84, Color::White(), {0.12f, 0.2f, 0.45f, 1});
    SceneObject* icon = e.scene.Create("Coin", s.canvas);
    icon->SetLocalPosition({250, 460, 0});
    auto* sprite = icon->Add<Sprite>();
    sprite->shape = "coin";
    sprite->size = {48, 48};
    sprite->color = coin;
    return s;
}
