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
    // The steps of the start-up: download base, bundle manager and its manifest, then the
    // start-up preloads. The file-list check and the patch queue join when the hot update does.
    engine::Task StartUpSteps();

    // The text after the last "/" with every ".velt3d" removed.
    static std::string FullABNameToShortABName(std::string_view name);
    static engine::GameObject* InstantiateObject(const engine::GameObject* templ, const std::string& name,
                                                 engine::Transform* parent);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Task RunStartUp(std::function<void()> callback);
};
