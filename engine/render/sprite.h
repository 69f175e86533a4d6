#pragma once
// Sprites (a rectangle of a texture with pivot, border and pixels per unit) and atlases of them.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class Sprite : public Object {
public:
    Ref<Texture2D> texture;
    std::string textureName;
    std::string atlasName;  // set for sprites of an atlas
    Rect rect;              // pixels of the texture
    glm::vec2 pivot{0.5f};  // normalised within the rect
    float pixelsPerUnit = 100.0f;
    glm::vec4 border{0.0f};  // left, bottom, right, top, in pixels
    bool packed() const { return !atlasName.empty(); }
    // Where the sprite lies in its texture, and its texture coordinates (min, max).
    Rect textureRect() const { return rect; }
    glm::vec4 uv() const;
    // Size in world units, centred on the pivot.
    Bounds bounds() const;

    static Sprite* Create(Texture2D* texture, const Rect& rect, glm::vec2 pivot, float pixelsPerUnit = 100.0f,
                          glm::vec4 border = glm::vec4(0.0f));
};

class SpriteAtlas : public Object {
public:
    std::vector<Ref<Sprite>> sprites;
    Ref<Texture2D> texture;
    int spriteCount() const { return int(sprites.size()); }
    Sprite* GetSprite(std::string_view name) const;
    std::vector<Sprite*> GetSprites() const;
};

}  // namespace engine
