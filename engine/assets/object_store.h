#pragma once
// Assets made at run time (textures, materials, meshes, clips made by code or scripts) belong
// to the world that made them: they live until destroyed (Destroy, DestroyImmediate) or until
// the world ends.
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

class ObjectStore : public WorldService {
public:
    static ObjectStore& Get() { return World::Current().Service<ObjectStore>(); }
    template <class T>
    T* Adopt(std::unique_ptr<T> object) {
        T* raw = object.get();
        m_objects.emplace(raw, std::move(object));
        return raw;
    }
    bool Owns(const Object* object) const { return m_objects.contains(const_cast<Object*>(object)); }
    bool DestroyOwned(Object* object) override { return m_objects.erase(object) > 0; }
    size_t size() const { return m_objects.size(); }

private:
    std::unordered_map<Object*, std::unique_ptr<Object>> m_objects;
};

// A new run-time asset owned by the current world.
template <class T, class... Args>
T* New(Args&&... args) {
    return ObjectStore::Get().Adopt(std::make_unique<T>(std::forward<Args>(args)...));
}

}  // namespace engine
