// A small world for the physics suites: an engine stepped one fixed step per
// frame, boxes and spheres of each kind, and a behaviour that records the
// contact events its object receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Physics.h"

class ContactLog : public BehaviourOf<ContactLog> {
public:
    static constexpr const char* kClassName = "ContactLog";
    std::vector<std::string> triggers;  // the other collider's object, per trigger begin
    std::vector<Collision> collisions;
    void OnTriggerBegin(Collider& other) override { triggers.push_back(other.Object().name); }
    void OnCollisionBegin(const Collision& c) override { collisions.push_back(c); }
};

// Sets a body's velocity every fixed step, as the game's drivers do.
class Driver : public BehaviourOf<Driver> {
public:
    static constexpr const char* kClassName = "Driver";
    Vec3 velocity;
    void OnFixedStep() override {
        if (auto* b = Object().Get<PhysicsBody>()) b->SetVelocity(velocity);
    }
};

enum class Kind { Static, Dynamic, Kinematic };

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    // One frame of exactly one fixed step each.
    void Steps(int n) { engine.RunFrames(n, kDt); }

    SceneObject* Make(const std::string& name, Vec3 pos, Kind kind, SceneObject* parent = nullptr) {
        SceneObject* o = engine.scene.Create(name, parent);
        o->SetPosition(pos);
        if (kind != Kind::Static) {
            auto* b = o->Add<PhysicsBody>();
            b->SetKinematic(kind == Kind::Kinematic);
        }
        o->Add<ContactLog>();
        return o;
    }
    SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, Kind kind, bool trigger = false,
                     SceneObject* parent = nullptr) {
        SceneObject* o = Make(name, pos, kind, parent);
        auto* c = o->Add<BoxCollider>();
        c->size = size;
        c->SetTrigger(trigger);
        return o;
    }
    SceneObject* Ball(const std::string& name, Vec3 pos, float radius, Kind kind, bool trigger = false) {
        SceneObject* o = Make(name, pos, kind);
        auto* c = o->Add<SphereCollider>();
        c->radius = radius;
        c->SetTrigger(trigger);
        return o;
    }
    SceneObject* Ground(int layer = 0) {
        SceneObject* g = Box("ground", {0, -0.5f, 0}, {40, 1, 40}, Kind::Static);
        g->SetLayer(layer);
        return g;
    }
    static PhysicsBody& BodyOf(SceneObject* o) { return *o->Get<PhysicsBody>(); }
    static ContactLog& LogOf(SceneObject* o) { return *o->Get<ContactLog>(); }
    static std::vector<std::string> Names(std::initializer_list<const char*> n) {
        return {n.begin(), n.end()};
    }

    Engine engine;
};
