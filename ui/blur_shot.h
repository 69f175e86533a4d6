#pragma once
// A blurred picture of the screen behind a panel: the main and UI cameras are drawn into a
// reduced render texture, blurred in place through the blur shader's passes, and mounted as the
// backmost child of a panel through the local template "UIPrefab/UI_BlurBackgroundShot".
#include <cstdint>

#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

class BlurShotManager {
public:
    struct BlurOptions {
        int32_t DownSampleNum = 2;
        float BlurSpreadSize = 0;
        int32_t BlurIterations = 2;
        static const BlurOptions Default;
    };

    static BlurShotManager* Instance();

    BlurOptions blurOpt;

    void Snapshot() { Snapshot(BlurOptions::Default); }
    void Snapshot(const BlurOptions& options);
    void Mount(engine::GameObject* target, float z);
    void Remove(bool removeAll = false);

    static void Lua_Snapshot() { Instance()->Snapshot(); }
    static void Lua_Snapshot(int32_t downSample, float spread, int32_t iterations) {
        Instance()->Snapshot(BlurOptions{downSample, spread, iterations});
    }
    static void Lua_Mount(engine::GameObject* target, float z) { Instance()->Mount(target, z); }
    static void Lua_Remove() { Instance()->Remove(); }

    engine::RenderTexture* curTexture() const { return m_curTexture.get(); }
    engine::GameObject* curBlurObj() const { return m_curBlurObj.get(); }
    engine::Material* blurMaterial() const { return m_blurMaterial.get(); }

private:
    friend struct BlurShotState;
    void Blur(engine::RenderTexture* shot);
    // An earlier shot: released now, or with the mounted copy that still shows it.
    void LetGo(engine::RenderTexture* shot);

    engine::Ref<engine::Shader> m_blurShader;
    engine::Ref<engine::Material> m_blurMaterial;
    engine::Ref<engine::RenderTexture> m_curTexture;
    engine::Ref<engine::GameObject> m_curBlurObj;
};

// On a mounted copy that outlived its shot's turn: frees the shot with the copy.
class BlurShotHolder : public engine::Behaviour {
public:
    engine::Ref<engine::RenderTexture> shot;
    void OnDestroy() override;
};
