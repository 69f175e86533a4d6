#pragma once
// A ring carousel of 3D pages (children with a renderer and a collider) seen by the main
// camera: a horizontal swipe moves every page to its neighbour's pose (position, rotation and
// emission colour), the page nearest the camera is the centre, and a tap on the centre page
// reports a click. Slides are timed on unscaled time.
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/clip.h"
#include "engine/gesture/gesture.h"
#include "engine/render/types.h"
#include "widgets/widget_delegate.h"

enum class SlideType { Left = 0, Right = 1, Up = 2, Down = 3 };

class ScrollViewItem : public engine::Behaviour {
public:
    struct Neighbor {
        engine::Ref<engine::GameObject> left, right;
    };
    // The pose a page moves to.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        engine::Color _EmissionColor;
    };

    ScrollViewItem() = default;
    ScrollViewItem(const ScrollViewItem& o) : Behaviour(o) {}

    Neighbor neighbor;
    engine::Ref<engine::GameObject> desObj;
    bool startMove = false;
    Pose toData;
    std::vector<std::string> keys{"position", "rotation", "_EmissionColor"};

    // Moves to the right (Right) or left neighbour's pose over 0.3 s; ignored while moving.
    void StartMove(SlideType type);
    // The world position, rotation and own emission colour of a page.
    static Pose PoseOf(engine::GameObject* page);
    static void Apply(engine::GameObject* page, const Pose& pose);
};

class EnhancedScrollView : public engine::Behaviour {
public:
    struct MaterialCurve {
        int matType = 0;
        std::string propertyName;
        engine::AnimationCurve curve;
    };
    using CenterCallback = Widgets::Delegate<engine::GameObject*, bool, int>;
    using ClickCallback = Widgets::Delegate<engine::GameObject*>;

    EnhancedScrollView() = default;
    EnhancedScrollView(const EnhancedScrollView& o)
        : Behaviour(o), dragOffset(o.dragOffset), playTime(o.playTime), TapMaxDuration(o.TapMaxDuration),
          TapMaxDeltaMovement(o.TapMaxDeltaMovement), dragType(o.dragType), positionCurve(o.positionCurve),
          rotationCurve(o.rotationCurve), scaleCurve(o.scaleCurve), slideType(o.slideType), materialCurves(o.materialCurves) {}

    float dragOffset = 3;
    std::vector<engine::Ref<ScrollViewItem>> scrollViewItems;
    bool canSlide = false;
    bool startSlide = false;
    float playTime = 0.3f;
    int centerIndex = -1;
    float usedTime = 0;
    CenterCallback CenterFunc;
    ClickCallback ClickFunc;
    std::vector<std::string> keys{"position", "rotation", "_EmissionColor"};
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    bool isDragBegin = false;
    // Authored on templates; nothing reads them.
    int dragType = 0;
    engine::AnimationCurve positionCurve, rotationCurve, scaleCurve;
    SlideType slideType = SlideType::Left;
    std::vector<MaterialCurve> materialCurves;

    void SetCanSlide(bool on) { canSlide = on; }
    // Keeps or builds the ring of the named children and turns it so that page
    // `defaultIndex` sits in the centre.
    void InitScroll(const std::vector<std::string>& names, int defaultIndex);
    void StartSliding(SlideType type);
    void ShowColliders() { SetColliders(true); }
    void HideColliders() { SetColliders(false); }
    engine::GameObject* GetCenterObj();
    void SetPageGrayState(const std::string& name, bool gray);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void ApplyDefault(int index);
    void SetColliders(bool on);
    void OnTap(engine::TapRecognizer& tap);
};
