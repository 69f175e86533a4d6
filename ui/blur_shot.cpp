#include "ui/blur_shot.h"

#include <cmath>
#include <memory>

#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "resources/resource_manager.h"
#include "ui/ui_manager.h"

const BlurShotManager::BlurOptions BlurShotManager::BlurOptions::Default{};

namespace {

constexpr const char* kTemplate = "UIPrefab/UI_BlurBackgroundShot";
constexpr const char* kCloneName = "UI_BlurBackgroundShot(Clone)";

std::unique_ptr<BlurShotManager>& Slot() {
    static std::unique_ptr<BlurShotManager> instance;
    return instance;
}

engine::Ref<engine::GameObject>& TemplateCache() {
    static engine::Ref<engine::GameObject> cache;
    return cache;
}

void FreeShot(engine::RenderTexture* rt) {
    if (!rt) return;
    if (engine::RenderTexture::active() == rt) engine::RenderTexture::SetActive(nullptr);
    rt->Release();
    engine::DestroyImmediate(rt);
}

}  // namespace

struct BlurShotState {
    static void Forget() {
        Slot().reset();
        TemplateCache() = nullptr;
    }
};

namespace {
[[maybe_unused]] const bool g_blurReset = engine::World::AddProcessReset([] { BlurShotState::Forget(); });
}

BlurShotManager* BlurShotManager::Instance() {
    if (!Slot()) Slot() = std::make_unique<BlurShotManager>();
    return Slot().get();
}

void BlurShotHolder::OnDestroy() {
    FreeShot(shot.get());
    shot = nullptr;
}

void BlurShotManager::LetGo(engine::RenderTexture* shot) {
    if (!shot) return;
    auto* raw = m_curBlurObj ? m_curBlurObj->GetComponent<engine::RawImage>() : nullptr;
    if (raw && raw->texture() == shot) {
        m_curBlurObj->AddComponent<BlurShotHolder>()->shot = shot;
        return;
    }
    FreeShot(shot);
}

void BlurShotManager::Snapshot(const BlurOptions& options) {
    blurOpt = options;
    LetGo(m_curTexture.get());
    int w = engine::Screen::width() >> options.DownSampleNum;
    int h = engine::Screen::height() >> options.DownSampleNum;
    auto* shot = engine::New<engine::RenderTexture>(w, h, 16, engine::RenderTextureFormat::ARGB32);
    shot->filterMode = engine::FilterMode::Bilinear;
    shot->useMipMap = false;
    m_curTexture = shot;
    engine::RenderTexture::SetActive(shot);
    if (engine::Camera* main = engine::Camera::main()) {
        for (engine::Camera* cam : {main, UIManager::UICamera()}) {
            if (!cam) continue;
            cam->SetTargetTexture(shot);
            cam->Render();
            cam->SetTargetTexture(nullptr);
        }
        engine::RenderTexture::SetActive(nullptr);
    }
    Blur(shot);
}

void BlurShotManager::Blur(engine::RenderTexture* shot) {
    if (!m_blurShader) m_blurShader = engine::Shader::Find("VoskGame/Efx/RapidBlurEffect");
    if (!m_blurMaterial) m_blurMaterial = engine::New<engine::Material>(m_blurShader.get());
    engine::Material* mat = m_blurMaterial.get();
    const float spread = blurOpt.BlurSpreadSize / std::pow(2.0f, float(blurOpt.DownSampleNum));
    const int w = shot->width(), h = shot->height();
    auto temporary = [&] {
        engine::RenderTexture* t = engine::RenderTexture::GetTemporary(w, h, 0, shot->format());
        t->filterMode = engine::FilterMode::Bilinear;
        return t;
    };
    mat->SetFloat("_DownSampleValue", spread);
    engine::RenderTexture* current = temporary();
    engine::Graphics::Blit(shot, current, mat, 0);
    for (int i = 0; i < blurOpt.BlurIterations; ++i) {
        mat->SetFloat("_DownSampleValue", spread + float(i));
        for (int pass : {1, 2}) {
            engine::RenderTexture* next = temporary();
            engine::Graphics::Blit(current, next, mat, pass);
            engine::RenderTexture::ReleaseTemporary(current);
            current = next;
        }
    }
    shot->DiscardContents();
    engine::Graphics::Blit(current, shot);
    engine::RenderTexture::ReleaseTemporary(current);
    engine::RenderTexture::SetActive(nullptr);
}

void BlurShotManager::Mount(engine::GameObject* target, float z) {
    if (!target || !m_curTexture) return;
    for (engine::Transform* c : target->transform()->children())
        if (c->gameObject()->name() == kCloneName) return;
    if (!TemplateCache()) TemplateCache() = ClientFramework::ResourceManager::LoadPrefabFromResource(kTemplate);
    if (!TemplateCache()) return;
    engine::GameObject* go = engine::Instantiate(TemplateCache().get(), target->transform(), false);
    go->SetName(kCloneName);
    m_curBlurObj = go;
    go->transform()->SetAsFirstSibling();
    go->transform()->SetLocalPosition({0, 0, z});
    if (auto* rect = dynamic_cast<engine::RectTransform*>(go->transform())) {
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetSizeDelta({0, 0});
        float W = float(engine::Screen::width()), H = float(engine::Screen::height());
        if (W > 2 * H) {
            float widen = (W - 2 * H) * 0.5f * 750.0f / H;
            rect->SetOffsetMin({rect->offsetMin().x - widen, rect->offsetMin().y});
            rect->SetOffsetMax({rect->offsetMax().x + widen, rect->offsetMax().y});
        }
        rect->SetAnchoredPosition3D({rect->anchoredPosition().x, rect->anchoredPosition().y, z});
    }
    if (auto* raw = go->GetComponent<engine::RawImage>()) raw->SetTexture(m_curTexture.get());
}

void BlurShotManager::Remove(bool) {
    if (m_curTexture) {
        engine::RenderTexture::SetActive(nullptr);
        FreeShot(m_curTexture.get());
        m_curTexture = nullptr;
    }
    if (m_curBlurObj) {
        engine::Destroy(m_curBlurObj.get());
        m_curBlurObj = nullptr;
    }
}
