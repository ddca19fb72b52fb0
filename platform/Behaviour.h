// Behaviour: a scene component with game logic. The engine calls its handlers
// in the frame order described in Engine.h:
//   OnCreate      inside the call that creates the object (a template copy or
//                 a scene load), or at first activation if created inactive;
//   OnActivate    each time it becomes enabled on an active object (right after
//                 OnCreate for an active one);
//   OnStart       once, before its first frame, in execution order;
//   OnFixedStep   every fixed step; OnFrame every frame; OnLateFrame late in it;
//   OnTriggerBegin / OnCollisionBegin after the physics step that began a contact;
//   OnPointerPress when the primary pointer is pressed on a collider or a UI
//                 element of its object (TakesPointerPress says whether the
//                 class handles presses at all; BehaviourOf answers it);
//   OnApplicationPause when the application loses or regains focus.
// Destroyed objects get no further calls. Lower ExecutionOrder runs first
// within a phase, then creation order.
//
// Contract every behaviour may rely on:
// - Start-up and the per-frame handlers (OnFixedStep, OnFrame, OnLateFrame)
//   run only for a behaviour that is enabled on an object active in the
//   hierarchy. An inactive object (or one under an inactive parent) and a
//   disabled behaviour are skipped, phase by phase, with no catch-up calls
//   when they come back; they resume with the next phase that runs.
// - Routines are not handlers: one keeps running while its object is
//   deactivated or its behaviour disabled, and StartRoutine works on an
//   inactive object or a disabled behaviour too, as long as the object is in
//   the scene (awoken and not destroyed; a dormant object or a template starts
//   nothing). A routine ends when it returns, is stopped, or its object is
//   destroyed, and never because of activation. Timed sequences that must
//   pause with their object stop themselves in OnDeactivate.
#pragma once

#include <type_traits>

#include "platform/Component.h"
#include "platform/Routine.h"

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    Behaviour() = default;
    // A copy is a new behaviour with the same fields: it has not been created,
    // registered or started, whatever the source had been through.
    Behaviour(const Behaviour& o) : Component(o) {}
    Behaviour* AsBehaviour() final { return this; }
    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnTriggerBegin(Collider& /*other*/) {}
    virtual void OnCollisionBegin(const Collision& /*c*/) {}
    virtual void OnPointerPress() {}
    // True for a class that overrides OnPointerPress. A UI element whose
    // behaviours take no press lets the press through to what lies under it.
    virtual bool TakesPointerPress() const { return false; }
    // Which of the per-frame handlers (OnFixedStep, OnFrame, OnLateFrame) the class
    // has: the engine calls only those it has (the others do nothing).
    enum Handler : unsigned { kFixedStepHandler = 1, kFrameHandler = 2, kLateFrameHandler = 4 };
    virtual unsigned Handlers() const { return kFixedStepHandler | kFrameHandler | kLateFrameHandler; }
    // Handlers(), asked once: what the engine's per-step loops test first.
    unsigned HandlerMask() const {
        if (_handlerMask == kHandlersUnknown) _handlerMask = Handlers();
        return _handlerMask;
    }
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual int ExecutionOrder() const { return 0; }

    // Runs r up to its first wait now; it then resumes between frames. name
    // should be a string literal (it is kept by pointer and compared by text).
    void StartRoutine(const char* name, Routine r);
    void StopRoutine(const char* name);
    void StopAllRoutines();

    bool HasStarted() const { return _started; }
    bool HasCreated() const { return _created; }

    void OnEnterScene() override;
    void OnLeaveScene() override;
    void OnActiveStateChanged() override;
    // Remaps the registered reference fields; override to remap private ones too.
    void RemapReferences(const RemapTable& t) override;

private:
    friend class Scene;
    friend class Engine;
    bool _created = false;
    bool _started = false;
    bool _activeNotified = false;
    bool _registered = false;
    static constexpr unsigned kHandlersUnknown = ~0u;
    mutable unsigned _handlerMask = kHandlersUnknown;
    unsigned long long _seq = 0;
};

// Supplies Clone and ClassName (from the registry's kClassName) for a behaviour,
// and whether it takes presses: whether T declares its own OnPointerPress.
template <class T>
class BehaviourOf : public ComponentOf<T, Behaviour> {
public:
    using ComponentOf<T, Behaviour>::ComponentOf;
    bool TakesPointerPress() const override {
        return !std::is_same_v<decltype(&T::OnPointerPress), void (Behaviour::*)()>;
    }
    // A handler T (or a base between it and Behaviour) declares has T's (or that base's)
    // member type; one it does not is Behaviour's own, which does nothing.
    unsigned Handlers() const override {
        return (std::is_same_v<decltype(&T::OnFixedStep), void (Behaviour::*)()> ? 0u : Behaviour::kFixedStepHandler) |
               (std::is_same_v<decltype(&T::OnFrame), void (Behaviour::*)()> ? 0u : Behaviour::kFrameHandler) |
               (std::is_same_v<decltype(&T::OnLateFrame), void (Behaviour::*)()> ? 0u : Behaviour::kLateFrameHandler);
    }
};
