/*
 * Turns a sprite's pixel rectangle into texture coordinates and a box in world units, and looks up
 * sprites in an atlas.
 */
#include "engine/render/sprite.h"

#include "engine/assets/object_store.h"

namespace engine {

// A 64x32 rect at (64, 32) in a 256x128 texture gives (0.25, 0.25, 0.5, 0.5). Without a usable
// texture the full range is returned, which also avoids dividing by zero.
glm::vec4 Sprite::uv() const {
    Texture2D* t = texture.get();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    float w = float(t->width()), h = float(t->height());
    return {rect.x / w, rect.y / h, rect.xMax() / w, rect.yMax() / h};
}

Bounds Sprite::bounds() const {
    glm::vec2 size = rect.size() / pixelsPerUnit;
    // The pivot becomes the origin: 200x100 pixels at 100 per unit is 2x1 units, and pivot (0.5,
    // 0) puts the centre at (0, 0.5).
    glm::vec2 centre = (glm::vec2(0.5f) - pivot) * size;
    return Bounds(glm::vec3(centre, 0.0f), glm::vec3(size, 0.0f));
}

Sprite* Sprite::Create(Texture2D* texture, const Rect& rect, glm::vec2 pivot, float pixelsPerUnit, glm::vec4 border) {
    Sprite* s = New<Sprite>();
    s->texture = Ref<Texture2D>(texture);
    if (texture) s->textureName = texture->name();
    s->rect = rect;
    s->pivot = pivot;
    // Keeps the divisor in bounds() positive.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border = border;
    return s;
}

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    for (auto& s : sprites)
        if (s && s->name() == name) return s.get();
    return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
    std::vector<Sprite*> out;
    // Null entries are skipped, so the result can be shorter than spriteCount().
    for (auto& s : sprites)
        if (s) out.push_back(s.get());
    return out;
}

}  // namespace engine
