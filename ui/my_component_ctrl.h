#pragma once
// Singleton components on named objects: Attach finds or makes the host object, takes or adds
// the component there, and registers the host under the name (the first host registered under
// a name stays).
#include <map>
#include <string>

#include "engine/object.h"

class MyComponentCtrl {
public:
    // newObject: look for an active object of that name first, else make one (under host when
    // given and asChild); otherwise the host itself, or a new object of that name when none.
    template <class T>
    static T* Attach(const std::string& name, bool newObject, engine::GameObject* host = nullptr, bool asChild = true,
                     bool keepAcrossLoads = false) {
        engine::GameObject* go = HostFor(name, newObject, host, asChild);
        T* component = go->GetComponent<T>();
        if (!component) component = go->AddComponent<T>();
        Keep(name, go, keepAcrossLoads);
        return component;
    }
    // Destroys the object registered under the name and forgets it; nothing for an unknown name.
    static void DestoryObj(const std::string& name);
    // Destroys every registered object that still exists and empties the registry.
    static void DestoryAllObj();
    // The object registered under the name (absent once destroyed).
    static engine::GameObject* Registered(const std::string& name);

private:
    static engine::GameObject* HostFor(const std::string& name, bool newObject, engine::GameObject* host, bool asChild);
    static void Keep(const std::string& name, engine::GameObject* go, bool keepAcrossLoads);
    static std::map<std::string, engine::Ref<engine::GameObject>>& ComponentObjDic();
};
