#pragma once
// What the player sees while the scene scheduler switches scene sets: a loading screen in a
// temporary empty scene, or only a fade to black and back when the target set is already
// loaded. The scheduler makes one LoadingManager per switch, waits for Start before loading and
// starts Complete after it; the screen's content is the scripts' (its table is called every
// frame).
#include <cstdint>

#include "engine/object.h"
#include "engine/task.h"

enum class DisplayLoadingType : int32_t { Scene = 0, Fade = 1 };

class LoadingManager {
public:
    static constexpr const char* LOADING_SCENENAME = "Loading";
    static constexpr const char* kPanelPath = "UI_Loading_Panel";

    DisplayLoadingType LoadingType = DisplayLoadingType::Scene;
    float FadeDuration = 0.5f;

    // Puts the presentation up and ends when it is up. The task keeps the kind and duration it
    // started with: the manager may go while it runs.
    engine::Task Start() const;
    // Takes it down.
    engine::Task Complete() const;
    // Closes the loading screen if one is open (or arriving) and forgets it.
    static void Abort();
    // The open loading screen, shared by every manager; none when closed.
    static engine::GameObject* uLoadingObject();

private:
    static engine::Task StartScene();
    static engine::Task StartFade(float seconds);
    static engine::Task CompleteFade(float seconds);
    static engine::Task CompleteScene();
};

// On the loading screen template: calls "Update" of the script table named like its object
// every frame and "Close" when it is disabled (its destruction included).
class UI_Loading_Update : public engine::Behaviour {
public:
    void Update() override;
    void OnDisable() override;
};
