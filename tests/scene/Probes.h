// Test-only behaviours that cover every kind of field the scene data can set.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

// A plain record held by value in Probe::Keys, not a component. Info() names the members a scene
// file may set; one that is left out keeps the default given here.
struct ProbeKey {
    float Height = 0;
    Vec3 Pos;
    Quat Rot;
    Ref<SceneObject> Marker;
    static const RecordInfo& Info();
};

class Probe : public BehaviourOf<Probe> {
public:
    static constexpr const char* kClassName = "Probe";
    bool Flag = false;
    int Count = 0;
    float Speed = 0;
    Vec3 Offset;
    Quat Turn;
    Color Tint;
    AngleCurve Curve;
    std::string Label;
    Ref<SceneObject> Target;
    Ref<TextLabel> Text;
    std::vector<Ref<SceneObject>> Targets;
    std::vector<Ref<Probe>> Peers;
    std::vector<ProbeKey> Keys;
    float hidden = 7;  // private: never registered

    // Written only by OnCreate, so tests can tell whether creation has run, how often, and whether
    // references were already in place by then.
    int creates = 0;
    bool targetSetAtCreate = false;
    void OnCreate() override {
        ++creates;
        // Keeps the state of Target at this moment. Looking at Target later could not show whether
        // it was set before or after creation.
        targetSetAtCreate = static_cast<bool>(Target);
    }
};

// Refuses a non-positive Limit through the registry's validator hook.
class Guarded : public BehaviourOf<Guarded> {
public:
    static constexpr const char* kClassName = "Guarded";
    float Limit = 0;
};

// References between template parts.
class Linker : public BehaviourOf<Linker> {
public:
    static constexpr const char* kClassName = "Linker";
    Ref<SceneObject> Part;
    Ref<SceneObject> Anchor;
    Ref<MeshRenderer> Look;
    Ref<Linker> Self;
    std::vector<Ref<Linker>> Others;
};

// The object at a slash-separated path of names below the live roots ("A/B/C").
inline SceneObject* At(const Scene& scene, const std::string& path, bool inTemplates = false) {
    // The path starts with a root's name, without the leading slash that references in a scene
    // file may have. When there is no slash, find gives npos and substr takes the whole path.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    SceneObject* o = nullptr;
    // There is no break, so among roots of the same name the last one wins; the child search below
    // does the same.
    for (SceneObject* r : inTemplates ? scene.TemplateRoots() : scene.Roots())
        if (r->name == first) o = r;
    // Each pass takes the name between two slashes. For "A/B/C", slash is 1 and next is 3, giving
    // "B"; then slash is 3 and next is npos, giving "C" and ending the loop. A name that is not
    // found makes o null, which also ends it and returns nullptr.
    while (o && slash != std::string::npos) {
        size_t next = path.find('/', slash + 1);
        std::string name =
            path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        SceneObject* found = nullptr;
        for (SceneObject* c : o->Children())
            if (c->name == name) found = c;
        o = found;
        slash = next;
    }
    return o;
}

inline std::string FixturePath(const std::string& name) {
    const char* dir = std::getenv("SWAYSTACK_SOURCE_DIR");
    // Without the environment variable, the root is this header's own path cut before the last
    // "/tests/": /src/game/tests/scene/Probes.h gives /src/game.
    std::string root = dir ? dir : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
    return root + "/tests/scene/fixtures/" + name;
}
