#pragma once
// Effects on how a text or image is drawn: a two-colour gradient over the mesh or inside every
// quad, an image drawn as one half (or quarter) plus its mirror, a text that lowers its font
// size until it fits, and colour tags that follow the text's alpha.
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

class Gradient : public engine::BaseMeshEffect {
public:
    enum class GradientMode { Global = 0, Local = 1 };
    enum class GradientDir { Vertical = 0, Horizontal = 1, DiagonalLeftToRight = 2, DiagonalRightToLeft = 3 };

    GradientMode gradientMode = GradientMode::Global;
    GradientDir gradientDir = GradientDir::Vertical;
    bool overwriteAllColor = false;
    engine::Color vertex1 = engine::Color::white();
    engine::Color vertex2 = engine::Color::black();

    engine::Graphic* targetGraphic() const { return m_targetGraphic.get(); }
    void Start() override;
    void ModifyMesh(engine::VertexHelper& vh) override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    engine::Ref<engine::Graphic> m_targetGraphic;
    std::vector<engine::UIVertex> m_vertexList;
};

class UIImageMirror : public engine::BaseMeshEffect {
public:
    static constexpr int AxisX = 0;
    static constexpr int AxisY = 1;
    enum class MirrorDir { Horizontal = 0, Vertical = 1, Quater = 2 };
    MirrorDir _direction = MirrorDir::Horizontal;

    void SetNativeSize();
    void ModifyMesh(engine::VertexHelper& vh) override;
    void Deserialize(const nlohmann::json& fields) override;
};

class ShrinkText : public engine::Text {
public:
    int VisibleLines = 0;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TextAlphaAdapter : public engine::Behaviour {
public:
    void Start() override;
    void OnEnable() override;
    void LateUpdate() override;
    // Gives every colour tag of the text the text's alpha.
    void Rewrite();

private:
    engine::Ref<engine::Text> m_text;
    bool m_registered = false;
    std::string m_seenText;  // the text and alpha the tags were last made to match
    float m_seenAlpha = -1;
};
