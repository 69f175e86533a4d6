#pragma once
// The bundle start-up component, registered as "BundleManager".
#include <functional>
#include <string>
#include <string_view>

#include "core/base.h"
#include "engine/task.h"

class BundleLoadManager : public Manager {
public:
    // Created on first use on an object "_BundleLoadManager" kept across scene loads.
    static BundleLoadManager* GetInst(engine::GameObject* root = nullptr);
    // Runs the bundle start-up as a task, then calls the callback once.
    void ABLoadMgrInit(std::function<void()> callback);
    // The steps of the start-up (file list, manifest, patches, preloads) come with the hot
    // update; until they are installed the start-up has nothing to do.
    static std::function<engine::Task()>& StartUpSteps();

    // The text after the last "/" with every ".velt3d" removed.
    static std::string FullABNameToShortABName(std::string_view name);
    static engine::GameObject* InstantiateObject(const engine::GameObject* templ, const std::string& name,
                                                 engine::Transform* parent);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Task RunStartUp(std::function<void()> callback);
};
