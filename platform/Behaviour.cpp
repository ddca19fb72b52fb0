/*
 * Turns scene hooks into a behaviour's own handlers. Entering the scene registers it once,
 * activation changes lead to OnCreate, OnActivate and OnDeactivate, and leaving stops its routines
 * before it is unregistered. Routines live in the engine's scheduler under this behaviour and a
 * name.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/RoutineScheduler.h"
#include "platform/SceneObject.h"

void Behaviour::StartRoutine(const char* name, Routine r) {
    if (!IsActiveAndEnabled() && !(ObjectPtr() && ObjectPtr()->IsAwake() && !ObjectPtr()->IsDestroyed())) return;
    Engine::Get().routines().Start(this, name, std::move(r));
}

void Behaviour::StopRoutine(const char* name) {
    if (Engine::Exists()) Engine::Get().routines().Stop(this, name);
}

void Behaviour::StopAllRoutines() {
    if (Engine::Exists()) Engine::Get().routines().StopAll(this);
}

void Behaviour::OnEnterScene() {
    if (!_registered) {
        _registered = true;
        Object().GetScene().RegisterBehaviour(this);
    }
    OnActiveStateChanged();
}

void Behaviour::OnActiveStateChanged() {
    if (IsActiveAndEnabled()) {
        if (!_created) {
            // Set before the call, because a SetEnabled inside OnCreate re-enters this method and
            // could otherwise run OnCreate a second time.
            _created = true;
            OnCreate();
        }
        // OnCreate may have switched us off again.
        if (!_activeNotified && IsActiveAndEnabled()) {
            _activeNotified = true;
            OnActivate();
        }
    } else if (_activeNotified) {
        // OnDeactivate runs only after a matching OnActivate.
        _activeNotified = false;
        OnDeactivate();
    }
}

void Behaviour::OnLeaveScene() {
    StopAllRoutines();
    if (_registered) {
        _registered = false;
        Object().GetScene().UnregisterBehaviour(this);
    }
}

void Behaviour::RemapReferences(const RemapTable& t) {
    if (const ClassInfo* info = Registry::Instance().Find(ClassName())) RemapFields(info->fields, this, t);
}
