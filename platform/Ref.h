// Ref<T>: a handle to a scene object or component that notices when its target
// has been removed from the scene (it then reads as null).
#pragma once

#include <memory>

// Every scene object and component carries a liveness token; the token dies
// when the engine removes the thing at the end of the frame it was destroyed in.
using LivenessToken = std::shared_ptr<char>;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p) {
        if (p) _alive = p->Liveness();
    }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

    T* Get() const { return (_ptr && !_alive.expired()) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    // The raw pointer even if the target is gone; for identity checks only.
    T* Raw() const { return _ptr; }

private:
    T* _ptr = nullptr;
    std::weak_ptr<char> _alive;
};
