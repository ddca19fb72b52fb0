#include "render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GhostFigures.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/WornLook.h"
#include "render/CameraFade.h"
#include "render/Font.h"
#include "render/GhostDraw.h"

namespace {

// Boxes in the tower are on this layer; the runner carries the tag "Player".
constexpr int kTowerLayer = 8;
// Where the view puts what it frames, in the vertical -1..1 of the window: the
// runner's feet low (the bottom third is not left to empty road), never under
// the bottom margin, and the tower's top under the HUD's rows.
constexpr float kRunnerAt = -0.55f;
constexpr float kBottomMargin = -0.82f;
constexpr float kUnderHud = 0.34f;
constexpr float kWidestHalfFov = 42.0f;
// Share of the remaining turn or zoom covered per second.
constexpr float kFramingRate = 3.0f;

// The sun: high, behind and to the left of a camera that looks down the track,
// so the faces the player sees are lit and shadows fall ahead on the road.
const Vec3 kTowardSun = Normalize(Vec3{-0.4f, 0.78f, -0.52f});

// Positions go through the whole parent pose, while rotations and scales combine separately. A
// pose has no room for shear, so a rotated child of an unevenly scaled parent keeps its right
// angles. Normalizing keeps rounding errors from building up down a deep tree.
Pose Compose(const Pose& parent, const SceneObject& o) {
    return Pose{parent.TransformPoint(o.LocalPosition()), Normalize(parent.rotation * o.LocalRotation()),
                Scale(parent.scale, o.LocalScale())};
}

InstanceData MakeInstance(Vec3 p, Quat q, Vec3 s, Color c, float edge) {
    return {{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z}, {c.r, c.g, c.b, c.a}, edge};
}

bool Finite(const Pose& p) {
    return IsFinite(p.position) && IsFinite(p.rotation) && IsFinite(p.scale);
}

// Disabled elements count here too, although CollectUi skips them, so an object whose elements are
// switched off can still set the distance for its children.
bool HasUi(const SceneObject& o) {
    for (const auto& c : o.Components()) {
        const Component* k = c.get();
        if (dynamic_cast<const TextLabel*>(k) || dynamic_cast<const Image*>(k) ||
            dynamic_cast<const Sprite*>(k) || dynamic_cast<const Slider*>(k))
            return true;
    }
    return false;
}

}  // namespace

size_t FrameData::InstanceCount() const {
    size_t n = 0;
    for (const auto& b : batches) n += b.Count();
    return n;
}

void FrameData::Clear() {
    for (auto& b : batches) b.Clear();
    worldUi.Clear();
    screenUi.Clear();
    overlayUi.Clear();
    debugLines = nullptr;
    figures = 0;
    camera.valid = false;
    sceneHidden = false;
}

Color FrameBuilder::FigurePalette(FigureColor c) {
    switch (c) {
        case FigureColor::Skin:
            return {1.0f, 0.78f, 0.62f, 1};
        case FigureColor::Shirt:
            return {0.2f, 0.52f, 0.98f, 1};
        case FigureColor::Pants:
            return {0.17f, 0.2f, 0.36f, 1};
        case FigureColor::Shoes:
            return {0.97f, 0.97f, 0.97f, 1};
        case FigureColor::Hair:
            return {0.3f, 0.18f, 0.1f, 1};
        case FigureColor::Eyes:
            return {0.08f, 0.08f, 0.1f, 1};
    }
    return Color::White();
}

void FrameBuilder::Build(const Engine& engine, int width, int height, float dt, FrameData& out) {
    out.Clear();
    out.width = width;
    out.height = height;
    _width = width;
    _height = height;
    _dt = dt;
    ++_frame;
    _sawRunner = _nextSawRunner;
    _sawTower = _nextSawTower;
    _runner = _nextRunner;
    _towerTop = _nextTowerTop;
    _nextSawRunner = _nextSawTower = false;
    SetupCamera(engine, out);
    SetupLight(out);
    _cameraPosition = out.camera.position;
    _screenItems.clear();
    _worldItems.clear();

    _groups = 0;
    const Pose root{};
    for (const SceneObject* o : engine.scene.Roots())
        if (o && !o->IsDestroyed()) Visit(*o, root, nullptr, -1.0f, -1, out);
    // Recorded runs, see-through, with their names (before the far-to-near sorts below).
    AddGhosts(ShownGhosts(), _font, _parts, out);

    // Canvases draw by sort order, then in scene order; world elements far to near.
    // The sequence number keeps equal keys in scene order (std::stable_sort would allocate).
    std::sort(_screenItems.begin(), _screenItems.end(), [](const UiItem& a, const UiItem& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.sequence < b.sequence;
    });
    std::sort(_worldItems.begin(), _worldItems.end(), [](const UiItem& a, const UiItem& b) {
        return a.distance != b.distance ? a.distance > b.distance : a.sequence < b.sequence;
    });
    for (const UiItem& item : _screenItems) EmitUi(item, out.screenUi, true);
    // A world label group (a ladder rung's plate and text) that the window's
    // edge would cut slides sideways until it is whole, so the narrowest
    // window still reads "110 M" rather than "0 M".
    size_t groupBegin = 0;
    for (size_t i = 0; i < _worldItems.size(); ++i) {
        if (i > 0 && _worldItems[i].group != _worldItems[i - 1].group) {
            KeepInsideWindow(out.camera, out.worldUi, groupBegin, out.worldUi.vertices.size());
            groupBegin = out.worldUi.vertices.size();
        }
        EmitUi(_worldItems[i], out.worldUi, false);
    }
    KeepInsideWindow(out.camera, out.worldUi, groupBegin, out.worldUi.vertices.size());

    // Sort the see-through instances far to near within each primitive.
    const Vec3 eye = out.camera.position;
    for (auto& batch : out.batches) {
        std::sort(batch.transparent.begin(), batch.transparent.end(),
                  [&](const InstanceData& a, const InstanceData& b) {
                      Vec3 pa{a.position[0], a.position[1], a.position[2]},
                          pb{b.position[0], b.position[1], b.position[2]};
                      return Distance(pa, eye) > Distance(pb, eye);
                  });
    }

    out.debugLines = engine.debug.enabled ? &engine.debug.Lines() : nullptr;

    // Forget figures whose objects are gone (or have not been drawn for a while).
    if (_frame % 120 == 0) {
        for (auto it = _figures.begin(); it != _figures.end();) {
            if (it->second.alive.expired() || _frame - it->second.seen > 600)
                it = _figures.erase(it);
            else
                ++it;
        }
    }
}

namespace {
// How far an object's screen UI reaches left (lo) and right (hi) of its
// position, in its own units, children included (rotation aside).
void UiReach(const SceneObject& o, const Font* font, float& lo, float& hi) {
    auto span = [&](float a, float b) { lo = std::min(lo, a), hi = std::max(hi, b); };
    for (const auto& c : o.Components()) {
        const Component* k = c.get();
        if (!k->Enabled()) continue;
        if (const auto* image = dynamic_cast<const Image*>(k)) {
            if (!image->fillScreen) span(-0.5f * image->size.x, 0.5f * image->size.x);
        } else if (const auto* sprite = dynamic_cast<const Sprite*>(k)) {
            span(-0.5f * sprite->size.x, 0.5f * sprite->size.x);
        } else if (const auto* slider = dynamic_cast<const Slider*>(k)) {
            span(-0.5f * slider->size.x, 0.5f * slider->size.x);
        } else if (const auto* label = dynamic_cast<const TextLabel*>(k); label && font) {
            const float w = font->MeasureWidth(label->text, label->fontSize);
            const float x0 = label->align == TextAlign::Left ? 0 : label->align == TextAlign::Right ? -w : -0.5f * w;
            span(x0, x0 + w);
        }
    }
    for (const SceneObject* child : o.Children()) {
        if (!child || !child->ActiveSelf() || child->IsDestroyed()) continue;
        float clo = 1e30f, chi = -1e30f;
        UiReach(*child, font, clo, chi);
        if (clo > chi) continue;
        const float s = child->LocalScale().x, x = child->LocalPosition().x;
        span(x + std::min(clo * s, chi * s), x + std::max(clo * s, chi * s));
    }
}
}  // namespace

void FrameBuilder::FitWindowWidth(const SceneObject& o, Pose& pose) const {
    if (_width <= 0) return;
    float lo = 1e30f, hi = -1e30f;
    UiReach(o, _font, lo, hi);
    const float width = static_cast<float>(_width);
    const float limit = width - 2 * std::min(12.0f, width * 0.02f);
    const float margin = 0.5f * (width - limit);
    const float drawn = (hi - lo) * std::fabs(pose.scale.x);
    if (!(drawn > 0)) return;
    // Stamped in from several times its size (the reached height, the score's
    // multiplier): it comes in at most as wide as the window, and inside it.
    if (drawn > limit) pose.scale = pose.scale * (limit / drawn);
    const float s = pose.scale.x;
    const float x0 = pose.position.x + std::min(lo * s, hi * s), x1 = pose.position.x + std::max(lo * s, hi * s);
    if (x1 <= 0 || x0 >= width) return;  // wholly off the screen: parked, not cut
    if (x0 < margin)
        pose.position.x += margin - x0;
    else if (x1 > width - margin)
        pose.position.x -= x1 - (width - margin);
}

void FrameBuilder::Visit(const SceneObject& o, const Pose& parentPose, const Canvas* canvas,
                         float groupDistance, int group, FrameData& out) {
    if (!o.ActiveSelf() || o.IsDestroyed() || o.IsTemplate()) return;
    Pose pose = Compose(parentPose, o);
    if (const ShownPose* shown = o.Get<ShownPose>(); shown && shown->shown) {
        pose.position = shown->position;
        pose.rotation = shown->rotation;
    }
    if (!Finite(pose)) return;  // a broken placement is not drawn rather than smeared across the screen
    if (const Canvas* c = o.Get<Canvas>(); c && c->Enabled()) canvas = c;
    // (A canvas's own scale is the window's, not a stamp.)
    if (canvas && canvas != o.Get<Canvas>() && std::fabs(o.LocalScale().x) > 1.001f) FitWindowWidth(o, pose);

    if (!canvas) {
        if (o.Layer() == kTowerLayer) {
            // A box's object is on the tower's layer (its visual is a child): its lid, and a little room.
            const Vec3 top = pose.position + Vec3{0, 0.5f * std::fabs(pose.scale.y), 0};
            if (!_nextSawTower || top.y > _nextTowerTop.y) _nextTowerTop = top;
            _nextSawTower = true;
        } else if (!_nextSawRunner && o.tag == "Player") {
            _nextRunner = pose.position;
            _nextSawRunner = true;
        }
    }
    const Animator* animator = o.Get<Animator>();
    if (animator && animator->Enabled())
        AddFigure(o, pose, out);
    else
        AddMesh(o, pose, out);

    if (!canvas && groupDistance < 0 && HasUi(o)) {
        groupDistance = Distance(pose.position, _cameraPosition);
        group = _groups++;
    }
    CollectUi(o, pose, canvas, groupDistance, group);

    for (const SceneObject* child : o.Children())
        if (child) Visit(*child, pose, canvas, groupDistance, group, out);
}

void FrameBuilder::AddMesh(const SceneObject& o, const Pose& pose, FrameData& out) {
    const MeshRenderer* r = o.Get<MeshRenderer>();
    if (!r || !r->Enabled()) return;
    const Material* m = r->GetMaterial();
    Color c = m ? m->color : Color::White();
    // A bought box skin over the boxes' own colour (a little of which shows through: fever, flashes).
    if (const WornLook& look = ShownLook(); look.boxSkin && m && m->name == "Crate") {
        const float k = WornLook::kOwnColourKept;
        c = Color(look.boxMain.r * (1 - k) + c.r * k, look.boxMain.g * (1 - k) + c.g * k,
                  look.boxMain.b * (1 - k) + c.b * k, c.a);
    }
    // Fade what the camera is about to pass through; a faded prop casts no shadow.
    if (out.camera.valid) {
        const SceneObject* plant = o.Parent();
        if (plant && IsPlant(plant->name)) {
            // Every part of a plant fades by the eye's gap to the nearest part.
            float nearest = DistanceToInstanceBox(_cameraPosition, pose.position, pose.rotation, pose.scale);
            for (const SceneObject* part : plant->Children())
                if (part && part != &o && part->Get<MeshRenderer>())
                    nearest = std::min(nearest, DistanceToInstanceBox(_cameraPosition, part->Position(),
                                                                      part->Rotation(), part->LossyScale()));
            c.a *= PlantFade(nearest);
        } else {
            c.a *= CameraFade(DistanceToInstanceBox(_cameraPosition, pose.position, pose.rotation, pose.scale));
        }
    }
    if (c.a <= 0.004f) return;
    // Bevelled edges suit props (crates, walls, bars); long slabs laid end to end
    // (roads, grass) would show a dark seam at every join.
    const float largest =
        std::max(std::fabs(pose.scale.x), std::max(std::fabs(pose.scale.y), std::fabs(pose.scale.z)));
    const float edge = r->mesh == MeshPrimitive::Box && largest <= 6.0f ? 1.0f : 0.0f;
    InstanceData d = MakeInstance(pose.position, pose.rotation, pose.scale, c, edge);
    PrimitiveBatch& b = out.batches[static_cast<size_t>(r->mesh)];
    if (c.a < 0.999f)
        b.transparent.push_back(d);
    else if (r->castShadow)
        b.casters.push_back(d);
    else
        b.others.push_back(d);
}

void FrameBuilder::AddFigure(const SceneObject& o, const Pose& pose, FrameData& out) {
    const Animator* a = o.Get<Animator>();
    FigureEntry& entry = _figures[a];
    if (entry.alive.expired()) {
        entry = FigureEntry{};
        entry.alive = a->Liveness();
    }
    entry.seen = _frame;
    entry.animation.Update(a->GetInteger("CharAnimStat"), a->GetFloat("RunFactor"), _dt);
    BuildFigure(entry.animation.CurrentPose(), _parts);

    Color shirt = FigurePalette(FigureColor::Shirt);
    if (const MeshRenderer* r = o.Get<MeshRenderer>(); r && r->Enabled() && r->GetMaterial())
        shirt = r->GetMaterial()->color;
    shirt.a = 1;
    const WornLook& look = ShownLook();
    if (look.outfit) shirt = look.outfitMain;
    for (const FigurePart& p : _parts) {
        Vec3 position = pose.TransformPoint(p.position);
        Quat rotation = Normalize(pose.rotation * p.rotation);
        Vec3 scale = Scale(pose.scale, p.scale);
        Color c = p.color == FigureColor::Shirt ? shirt : FigurePalette(p.color);
        if (look.outfit && p.color == FigureColor::Pants) c = look.outfitAccent;
        out.batches[static_cast<size_t>(p.mesh)].casters.push_back(
            MakeInstance(position, rotation, scale, c, p.mesh == MeshPrimitive::Box ? 0.4f : 0.0f));
    }
    ++out.figures;
}

void FrameBuilder::CollectUi(const SceneObject& o, const Pose& pose, const Canvas* canvas,
                             float groupDistance, int group) {
    for (const auto& c : o.Components()) {
        const Component* k = c.get();
        if (!k->Enabled()) continue;
        if (!dynamic_cast<const TextLabel*>(k) && !dynamic_cast<const Image*>(k) &&
            !dynamic_cast<const Sprite*>(k) && !dynamic_cast<const Slider*>(k))
            continue;
        UiItem item{k, UiPlacement{pose, canvas != nullptr}, canvas ? canvas->sortOrder : 0, 0,
                    groupDistance, group};
        auto& list = canvas ? _screenItems : _worldItems;
        item.sequence = static_cast<int>(list.size());
        list.push_back(item);
    }
}

void FrameBuilder::EmitUi(const UiItem& item, UiList& list, bool screen) const {
    const Component* k = item.element;
    if (const auto* image = dynamic_cast<const Image*>(k)) {
        UiRect fill;
        // Filling the screen only makes sense on a canvas; in the world such an image is drawn as
        // an ordinary rectangle of its own size. On a canvas, nothing is drawn when FillRect
        // returns false.
        if (image->fillScreen && screen) {
            if (FillRect(item.placement.pose.position, {static_cast<float>(_width), static_cast<float>(_height)},
                         fill))
                AddScreenRect(list, fill.x0, fill.y0, fill.x1, fill.y1, 0, image->color);
        } else
            AddRect(list, item.placement, image->size, image->cornerRadius, image->color);
    } else if (const auto* sprite = dynamic_cast<const Sprite*>(k)) {
        AddSprite(list, item.placement, sprite->size, SpriteShapeMode(sprite->shape), sprite->color);
    } else if (const auto* slider = dynamic_cast<const Slider*>(k)) {
        AddSlider(list, item.placement, *slider);
    } else if (const auto* label = dynamic_cast<const TextLabel*>(k)) {
        // Labels are left out until a font is set; other elements do not need one.
        if (_font)
            AddText(list, *_font, item.placement, label->text, label->fontSize, label->align, label->color,
                    label->outline, screen);
    }
}

void FrameBuilder::KeepInsideWindow(const FrameCamera& camera, UiList& list, size_t begin, size_t end) const {
    if (!camera.valid || end <= begin || _width <= 0 || _height <= 0) return;
    const float width = static_cast<float>(_width);
    const float margin = std::min(12.0f, width * 0.02f);
    float x0 = 1e30f, x1 = -1e30f;
    for (size_t i = begin; i < end; ++i) {
        const UiVertex& v = list.vertices[i];
        float clip[4];
        camera.viewProj.TransformPoint({v.x, v.y, v.z}, clip);
        if (clip[3] <= camera.nearClip) return;  // behind or at the camera: never pulled into view
        const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * width;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
    }
    // A group wider than half the window is one the camera is passing (the
    // finish banner overhead): it stays where it is.
    if (x1 - x0 > width * 0.5f) return;
    float shift = 0;
    if (x0 < margin)
        shift = margin - x0;
    else if (x1 > width - margin)
        shift = width - margin - x1;
    // A group wholly beyond the edge by more than its own width is elsewhere, not cut.
    if (shift == 0 || std::fabs(shift) > (x1 - x0) + margin) return;
    // Along the camera's right, each vertex by the world length that is `shift`
    // pixels at its own depth, so the whole group moves by the same pixels.
    const Vec3 right = camera.rotation * Vec3{1, 0, 0};
    const float aspect = width / static_cast<float>(_height);
    const float perPixel = 2.0f * std::tan(camera.fieldOfView * 0.5f * kDeg2Rad) * aspect / width;
    for (size_t i = begin; i < end; ++i) {
        UiVertex& v = list.vertices[i];
        float clip[4];
        camera.viewProj.TransformPoint({v.x, v.y, v.z}, clip);
        const Vec3 moved = Vec3{v.x, v.y, v.z} + right * (shift * perPixel * clip[3]);
        v.x = moved.x;
        v.y = moved.y;
        v.z = moved.z;
    }
}

void FrameBuilder::SetupCamera(const Engine& engine, FrameData& out) {
    FrameCamera& cam = out.camera;
    const Camera* c = engine.MainCamera();
    const float aspect =
        out.height > 0 ? static_cast<float>(out.width) / static_cast<float>(out.height) : 1.0f;
    if (c) {
        Pose p = c->Object().WorldPose();
        cam.valid = Finite(p);
        cam.position = p.position;
        cam.rotation = Normalize(p.rotation);
        cam.fieldOfView = Clamp(c->fieldOfView, 1.0f, 179.0f);
        cam.nearClip = std::max(0.01f, c->nearClip);
        cam.farClip = std::max(cam.nearClip + 0.1f, c->farClip);
        cam.background = c->background;
        if (cam.valid) Frame(cam);
    } else {
        // No camera: a neutral view, so that a scene without one still shows its UI over the sky.
        cam.valid = false;
        cam.position = {0, 5, -10};
        cam.rotation = FromEuler({20, 0, 0});
    }
    cam.forward = cam.rotation * Vec3::Forward();
    cam.view = ViewMatrix(cam.position, cam.rotation);
    cam.projection = Perspective(cam.fieldOfView, aspect, cam.nearClip, cam.farClip);
    cam.viewProj = cam.projection * cam.view;
}

void FrameBuilder::Frame(FrameCamera& cam) {
    const float halfFov0 = cam.fieldOfView * 0.5f;
    float pitch = 0, halfFov = halfFov0;
    if (_sawRunner && _height > 0) {
        // Elevation of a point above the view's axis, in degrees.
        const Quat inverse = Inverse(cam.rotation);
        auto elevation = [&](Vec3 world) {
            const Vec3 local = inverse * (world - cam.position);
            return std::atan2(local.y, std::max(local.z, 0.01f)) * kRad2Deg;
        };
        auto at = [](float ndc, float half) { return std::atan(ndc * std::tan(half * kDeg2Rad)) * kRad2Deg; };
        const float feet = elevation(_runner);
        // The runner's own height when it carries nothing.
        const float top = elevation(_sawTower ? _towerTop : _runner + Vec3{0, 2.2f, 0});
        pitch = std::max(0.0f, feet - at(kRunnerAt, halfFov));
        const float lowest = feet - at(kBottomMargin, halfFov);
        if (top - pitch > at(kUnderHud, halfFov)) pitch = top - at(kUnderHud, halfFov);
        if (pitch > lowest) {
            // Even with the runner at the bottom margin the top is under the HUD:
            // widen the view until both fit.
            float lo = halfFov0, hi = kWidestHalfFov;
            for (int i = 0; i < 20; ++i) {
                const float mid = 0.5f * (lo + hi);
                if (at(kUnderHud, mid) - at(kBottomMargin, mid) >= top - feet)
                    hi = mid;
                else
                    lo = mid;
            }
            halfFov = hi;
            pitch = feet - at(kBottomMargin, halfFov);
        }
        if (!IsFinite(Vec3{pitch, halfFov, 0})) pitch = 0, halfFov = halfFov0;
    }
    if (!_framed) {
        _framePitch = pitch;
        _frameHalfFov = halfFov;
        _framed = true;
    } else {
        const float glide = std::min(1.0f, _dt * kFramingRate);
        _framePitch += (pitch - _framePitch) * glide;
        _frameHalfFov += (halfFov - _frameHalfFov) * glide;
    }
    cam.rotation = Normalize(cam.rotation * FromEuler({-_framePitch, 0, 0}));
    cam.fieldOfView = Clamp(2.0f * _frameHalfFov, 1.0f, 179.0f);
}

void FrameBuilder::SetupLight(FrameData& out) const {
    const FrameCamera& cam = out.camera;
    // The point of interest: where the camera looks at the ground, a little
    // further down the track, so shadows cover what fills most of the screen.
    Vec3 focus = cam.position + cam.forward * 25.0f;
    // Follows the view ray down to y = 0. From height 6 with forward.y -0.3 it lands 20 units
    // ahead; with -0.06 it would be 100, so the cap of 60 applies. A level or rising view, or a
    // camera below the ground, keeps the point 25 units ahead.
    if (cam.forward.y < -0.05f) {
        float t = std::min(-cam.position.y / cam.forward.y, 60.0f);
        if (t > 0) focus = cam.position + cam.forward * t;
    }
    Vec3 flatForward = Normalize(Vec3{cam.forward.x, 0, cam.forward.z});
    focus += flatForward * (kShadowRadius * 0.45f);
    focus.y = 0;

    out.light.towardLight = kTowardSun;
    const Quat lightRotation = LookRotation(-kTowardSun, Vec3::Forward());
    // Built at the origin with rotation only, so light space stays fixed while the camera moves.
    // Snapping relies on this: a view that followed the focus would move the texel grid with it.
    Mat4 view = ViewMatrix(Vec3{}, lightRotation);
    // Snap the centre to whole texels so shadow edges do not crawl as the camera
    // moves: texels of the smallest map, which are whole texels of every larger one.
    float centre[4];
    view.TransformPoint(focus, centre);
    const float texel = 2.0f * kShadowRadius / static_cast<float>(kSmallestShadowMap);
    // With a texel of 0.1, a centre of 3.27 snaps to 3.2. Floor also rounds down below zero, so
    // the steps stay even across the origin.
    float cx = std::floor(centre[0] / texel) * texel, cy = std::floor(centre[1] / texel) * texel;
    float cz = centre[2];
    // The view looks along negative z, hence -cz. The range reaches 250 units to either side of
    // the focus, so tall casters between it and the sun are still included.
    Mat4 proj = Ortho(cx - kShadowRadius, cx + kShadowRadius, cy - kShadowRadius, cy + kShadowRadius,
                      -cz - 250.0f, -cz + 250.0f);
    out.light.viewProj = proj * view;
}
