/*
 * Declares four types that share no state with one another. Three are scene behaviours that take
 * their fields from JSON through Deserialize and then act from engine callbacks: OnEnable and
 * OnDisable for the dragging, Start and OnGUI for the expressions, Start for the hiding. The
 * fourth is a plain object reached through GetInst, which keeps the shown doll and its name
 * between calls.
 */
#pragma once
// A character screen's one player model, turning a shown model by dragging across it, face
// expressions switched by texture, and objects hidden when their scene starts.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/gui.h"
#include "engine/object.h"
#include "world/doll_control.h"

class DollControl;
namespace engine {
// Forward declarations are enough, since the header uses these types only through references and
// smart pointers.
class AnyTouchRecognizer;
class PanRecognizer;
class Texture;
class TouchPadRecognizer;
}  // namespace engine

class ShowCharacterModel : public engine::Object {
public:
    static ShowCharacterModel* GetInst();
    // Shows the template under root, replacing a model of another name; the same name again does
    // nothing.
    void ShowPlayerModel(const std::string& modelName, int32_t scale, const std::string& nodeName, engine::Transform* root);
    void HidePlayerModel();
    // The pointer is borrowed from m_dcModel, so fetch it again after a model change instead of
    // keeping it.
    DollControl* dcModel() const { return m_dcModel.get(); }
    const std::string& lastModelName() const { return m_lastModelName; }

private:
    engine::Ref<DollControl> m_dcModel;
    std::string m_lastModelName;
    static engine::Ref<ShowCharacterModel> m_instance;
};

class ZorblinRotateController : public engine::Behaviour {
public:
    // The negative sign turns against the sign of the drag: 100 units come to -40 degrees.
    static constexpr float kDegreesPerUnit = -0.4f;
    static constexpr float kMinPanCm = 0.5f;

    ZorblinRotateController();
    // Written by hand because a default copy would share the recognizers, which are held by
    // shared_ptr, between both controllers.
    ZorblinRotateController(const ZorblinRotateController& other);
    ~ZorblinRotateController() override;

    engine::Ref<engine::GameObject> rotateGameObject;
    engine::Ref<engine::GameObject> RTTextureObj;
    bool CanUICamera = false;
    bool isOnGameObject = false;

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void OnTouchEntered(engine::TouchPadRecognizer& touch);
    void OnPan(engine::PanRecognizer& pan);
    std::shared_ptr<engine::PanRecognizer> mPanRecognizer;
    std::shared_ptr<engine::AnyTouchRecognizer> anyTouch;
};

class RoleExpressionCtrl : public engine::GuiBehaviour {
public:
    // Num is the number of real expressions, not an expression itself, so it has to stay last.
    enum class RoleExpressionType : int32_t { Normal = 0, Smile = 1, Num = 2 };
    struct ExpressionData {
        RoleExpressionType expType = RoleExpressionType::Normal;
        engine::Ref<engine::Texture> mainTex;
        engine::Ref<engine::Texture> normalTex;
    };

    engine::Ref<engine::GameObject> faceRoot;
    std::vector<ExpressionData> expressions;

    void SetExpression(RoleExpressionType type);
    void Start() override;
    void OnGUI() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    // Keyed by type, so it holds at most one entry for each type even if the expressions list
    // repeats one.
    std::map<RoleExpressionType, ExpressionData> expDics;
};

class DisableGo : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> GameObjectList;
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};
