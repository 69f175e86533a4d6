#pragma once
// The waiting overlay: a full-screen cover that blocks input while the client waits, mostly for
// the network, and after a delay (0.5 s of game time by default) shows its background, with a
// text for reconnects. Requests of the two kinds are counted apart, so overlapping waits keep it
// up until the last ends. The scripts hear "OnWaittingPanelVisible" through "OnGlobalEvent" of
// table "EventManager": true when it becomes visible, false whenever it hides.
#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/task.h"

enum class FloatType : int32_t { NETCONNECTING = 0, NORMALWAITTING = 1 };

// An engine object so that handles to a closed manager (the scripts' included) read as absent;
// it belongs to the world's object store and is destroyed at the end of the frame that closes it.
class UI_Waiting_Panel_Manager : public engine::Object {
public:
    static constexpr const char* kPanelPath = "UI_NetConnecting_Panel";

    // The manager, made on first use, which requests the panel from its bundle.
    static UI_Waiting_Panel_Manager* GetInstance();
    static UI_Waiting_Panel_Manager* Existing();

    // Counts and shows a request after the default delay once the panel has arrived; before that
    // the request is ignored and not counted.
    void ShowUI(FloatType type);
    void ShowUI(FloatType type, float delay);
    // Ends one request of the kind.
    void HideUI(FloatType type);
    // Activates the panel and its cover (input blocked, nothing visible yet); false when the
    // panel has not arrived or lacks its nodes.
    bool ShowImageBG();
    void SetSilentMode(bool silent);
    void SetForceSilentMode(bool silent);
    // Hides the overlay at once; the counters stay as they are.
    void HideFloatUI();
    // When anything is counted: hides the overlay and sets both counters to 0.
    void CheckAndHideFloatUI();
    // Closes the panel (its bundle is released) and forgets the manager; no script event.
    void ClosedUI();

    engine::Ref<engine::GameObject> UI_NetConnectingObject;
    engine::Ref<engine::GameObject> UI_NetConnectingObjectBG;           // "Image_BG"
    engine::Ref<engine::GameObject> UI_NetConnectingObjectButtonCover;  // "Button_Recover"
    int32_t normal_count = 0;
    int32_t reconnect_count = 0;
    bool isLoadComplete = false;
    bool silent_mode = false;
    bool force_slient_mode = false;
    float default_delay = 0.5f;

private:
    void OnPanelArrived(engine::GameObject* panel);
    bool Silent() const { return silent_mode || force_slient_mode; }
    void Display(float delay, bool hideText);
};

// On the overlay panel (placed in its template): the delayed display, a stepwise task per
// display that deactivating the panel ends.
class FloatDelayCtrl : public engine::Behaviour {
public:
    void StartTimeCounter(float delay, bool hideText);

private:
    engine::Task Counter(float delay, bool hideText);
};
