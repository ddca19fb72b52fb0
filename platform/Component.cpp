/*
 * Flips a component's enabled switch and reports whether it can run.
 */
#include "platform/Component.h"

#include "platform/SceneObject.h"

void Component::SetEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Before the object awakens, the switch is only stored, without notification.
    if (_object && _object->IsAwake() && !_object->IsDestroyed()) OnActiveStateChanged();
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _object && _object->IsAwake() && !_object->IsDestroyed() && _object->ActiveInHierarchy();
}
