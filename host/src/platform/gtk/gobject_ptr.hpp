// Ownership of GObject references: unref exactly once, whatever path leaves the scope.
#pragma once

#include <glib-object.h>

#include <utility>

namespace rotaly::platform::gtk {

template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    explicit GObjectPtr(T* owned) : object_(owned) {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~GObjectPtr() { reset(); }

    static GObjectPtr ref(T* borrowed) {
        return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
    }

    void reset() {
        if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};

}  // namespace rotaly::platform::gtk
