/*
 * Checks render textures, the pool of temporary ones, CPU-side textures and materials against
 * exact pixels, object identity and log text. Render targets are cleared to a known colour and
 * read back through colorBuffer or ReadPixels, while Texture2D pixels go through Apply to Sample,
 * or out to PNG and back. Refused calls are recognised by the message they leave in the fixture's
 * log. Step lets frames pass, after which destroyed objects and long idle temporaries are gone.
 */
#include <gtest/gtest.h>

#include "engine/assets/object_store.h"
#include "engine/render/material.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/texture.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class TextureTest : public testing_support::WorldFixture {};

TEST_F(TextureTest, RenderTextureSizesAndFormatsAreWhatTheCallerAsked) {
    // A capture 320 pixels high at the screen's aspect, 16 bits with one bit of alpha.
    int height = 320, width = int(float(height) * (float(Screen::width()) / float(Screen::height())));
    RenderTexture* shot = New<RenderTexture>(width, height, 24, RenderTextureFormat::ARGB1555);
    EXPECT_EQ(shot->width(), 569);
    EXPECT_EQ(shot->height(), 320);
    EXPECT_EQ(shot->depth(), 24);
    EXPECT_EQ(shot->bitsPerPixel(), 16);
    EXPECT_FALSE(shot->IsCreated());
    // Clear makes the storage on demand, which is why IsCreated turns true here without a call to
    // Create.
    shot->Clear(true, true, Color(0.5f, 0.25f, 1.0f, 0.4f));
    EXPECT_TRUE(shot->IsCreated());
    // 5 bits a channel, 1 of alpha: what is read back is what the format keeps.
    Color32 kept = shot->colorBuffer()[0];
    // 0.5 * 31 = 15.5 rounds to step 16, and 16 * 255 / 31 reads back as 132; 0.25 lands on step
    // 8, which reads 66. Alpha 0.4 is below one half, so its single bit is 0.
    EXPECT_EQ(kept, (Color32{132, 66, 255, 0}));
    // The same colour through other formats. ARGB4444 keeps 0.5 as step 8 of 15, and 8 * 17 = 136.
    // RGB565 has six bits for green, so 0.25 becomes step 16 of 63 and reads 65, against 66 with
    // five bits; it stores no alpha and reads back opaque.
    struct Case {
        RenderTextureFormat format;
        Color32 expected;
        int bits;
    } cases[] = {{RenderTextureFormat::ARGB32, {128, 64, 255, 102}, 32},
                 {RenderTextureFormat::Default, {128, 64, 255, 102}, 32},
                 {RenderTextureFormat::ARGB4444, {136, 68, 255, 102}, 16},
                 {RenderTextureFormat::RGB565, {132, 65, 255, 255}, 16}};
    for (const auto& c : cases) {
        RenderTexture rt(4, 4, 0, c.format);
        rt.Clear(false, true, Color(0.5f, 0.25f, 1.0f, 0.4f));
        EXPECT_EQ(rt.colorBuffer()[5], c.expected) << int(c.format);
        EXPECT_EQ(rt.bitsPerPixel(), c.bits);
        // A depth of 0 bits means there is no depth buffer, so the pointer is null and callers
        // have to check it.
        EXPECT_EQ(rt.depthBuffer(), nullptr);
    }
    // Quarter-size shots: (w >> 2) x (h >> 2).
    RenderTexture* quarter = RenderTexture::GetTemporary(Screen::width() >> 2, Screen::height() >> 2, 16);
    // The shift drops the remainder, so these two numbers hold for a screen 1332 to 1335 pixels
    // wide and 748 to 751 high. Another screen size in the fixture means new numbers here.
    EXPECT_EQ(quarter->width(), 333);
    EXPECT_EQ(quarter->height(), 187);
    RenderTexture::ReleaseTemporary(quarter);
    // Released, a texture keeps its object and can be drawn again.
    shot->Release();
    EXPECT_FALSE(shot->IsCreated());
    // The size may change now because Release dropped the storage; after Create below, the same
    // call leaves the width at 64 and logs an error.
    shot->SetWidth(64);
    EXPECT_EQ(shot->width(), 64);
    shot->Create();
    shot->SetWidth(32);  // refused while created
    EXPECT_EQ(shot->width(), 64);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "release it first"));
}

TEST_F(TextureTest, TheTemporaryPoolHandsAReleasedTextureOutAgain) {
    RenderTexture* a = RenderTexture::GetTemporary(256, 128, 0, RenderTextureFormat::ARGB32);
    RenderTexture* b = RenderTexture::GetTemporary(256, 128, 0, RenderTextureFormat::ARGB32);
    EXPECT_NE(a, b);  // both in use
    RenderTexture::ReleaseTemporary(a);
    // The pool matches on the description, with Default resolved to its real format first; b is
    // still in use, so a is the one that fits.
    EXPECT_EQ(RenderTexture::GetTemporary(256, 128, 0, RenderTextureFormat::Default), a);  // Default is ARGB32
    RenderTexture::ReleaseTemporary(b);
    RenderTexture* other = RenderTexture::GetTemporary(256, 128, 16, RenderTextureFormat::ARGB32);
    EXPECT_NE(other, b);  // another depth is another description
    // A Ref turns false when its object is freed, where the raw pointer b would dangle. From here
    // b lies idle in the pool, while a was handed out again and has to outlive the same frames.
    Ref<RenderTexture> released(b);
    Step(int(RenderTexturePool::kKeepFrames) + 2);
    EXPECT_FALSE(released);  // unused temporaries are freed after a while
    EXPECT_TRUE(Ref<RenderTexture>(a));
    RenderTexture::ReleaseTemporary(a);
    // Releasing an idle texture again is a warning and nothing more, whereas a texture that did
    // not come from the pool, below, is an error.
    RenderTexture::ReleaseTemporary(a);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "released twice"));
    RenderTexture own(8, 8, 0);
    RenderTexture::ReleaseTemporary(&own);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not temporary"));
}

TEST_F(TextureTest, Texture2DPixelsReachDrawingOnApplyAndSurviveAPngRoundTrip) {
    Texture2D* tex = New<Texture2D>(3, 2, TextureFormat::RGB24, false);
    // Point filtering makes Sample return one texel unblended: (0.1, 0.1) on a 3 x 2 texture falls
    // at (0.3, 0.2) in pixels, which is texel (0, 0).
    tex->filterMode = FilterMode::Point;
    tex->SetPixel(0, 0, Color(1, 0, 0, 0.5f));
    tex->SetPixel(2, 1, Color(0, 0, 1, 1));
    EXPECT_EQ(tex->GetPixel(0, 0), Color(1, 0, 0, 1));  // RGB24 keeps no alpha
    EXPECT_EQ(tex->Sample({0.1f, 0.1f}), Color(0, 0, 0, 1));  // drawing sees the old pixels...
    tex->Apply();
    EXPECT_EQ(tex->Sample({0.1f, 0.1f}), Color(1, 0, 0, 1));  // ...until applied
    std::vector<uint8_t> png = tex->EncodeToPNG();
    // A PNG file opens with an 8-byte signature whose second byte is 'P', so a valid result is
    // longer than 8.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    PngImage image;
    ASSERT_TRUE(DecodePng(png, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_FALSE(image.hasAlpha);
    // Index 5 is y * width + x = 1 * 3 + 2, the blue pixel set at (2, 1).
    EXPECT_EQ(image.pixels[5], (Color32{0, 0, 255, 255}));  // bottom row first, as stored
    // Starts at 1 x 1 on purpose: LoadImage has to take over the size of the picture for the six
    // pixels to compare equal.
    Texture2D* back = New<Texture2D>(1, 1);
    ASSERT_TRUE(back->LoadImage(png));
    EXPECT_EQ(back->GetPixels32(), tex->GetPixels32());
    EXPECT_FALSE(back->LoadImage(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a PNG image"));
}

TEST_F(TextureTest, ReadPixelsCopiesFromTheActiveTargetOrTheScreen) {
    RenderTexture* rt = New<RenderTexture>(8, 8, 0);
    rt->Clear(false, true, Color::green());
    RenderTexture::SetActive(rt);
    Texture2D* tex = New<Texture2D>(4, 4, TextureFormat::RGB24, false);
    // The 4 x 4 block from (2, 2) fits inside the 8 x 8 target and fills the whole texture with
    // green, which the partial read below relies on.
    tex->ReadPixels(Rect(2, 2, 4, 4), 0, 0);
    EXPECT_EQ(tex->GetPixel(3, 3), Color::green());
    // With no active target ReadPixels takes its source from the pipeline's screen.
    RenderTexture::SetActive(nullptr);
    RenderPipeline::Get().screen().Clear(false, true, Color::red());
    tex->ReadPixels(Rect(float(Screen::width()) - 2, 0, 4, 4), 0, 0);  // partly outside: logged, the inside is read
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of bounds"));
    // The rectangle begins two columns before the right edge, so columns 0 and 1 turn red, while
    // columns 2 and 3 lie outside and keep the green of the first read.
    EXPECT_EQ(tex->GetPixel(0, 0), Color::red());
    EXPECT_EQ(tex->GetPixel(3, 0), Color::green());
    // Destroying a run-time texture frees it at the end of the frame.
    Ref<Texture2D> ref(tex);
    Destroy(tex);
    EXPECT_TRUE(ref);
    Step();
    EXPECT_FALSE(ref);
}

TEST_F(TextureTest, MaterialsHoldValuesByNameAndKnowTheirShadersProperties) {
    Material* mat = New<Material>(Shader::Find("Unlit/Transparent"));
    ASSERT_TRUE(mat->shader());
    EXPECT_EQ(mat->renderQueue(), 3000);
    EXPECT_TRUE(mat->HasProperty("_MainTex"));  // declared by the shader
    EXPECT_FALSE(mat->HasProperty("_ReflectionTex"));
    // Setting a value the shader does not declare is accepted, and from then on HasProperty
    // reports it.
    mat->SetVector("_ReflectionTex_ST", {1, 1, 0, 0});
    EXPECT_TRUE(mat->HasProperty("_ReflectionTex_ST"));
    mat->SetColor("_TintColor", Color(1, 0.5f, 0, 1));
    EXPECT_EQ(mat->GetVector("_TintColor"), glm::vec4(1, 0.5f, 0, 1));  // colours and vectors share a slot
    mat->EnableKeyword("_FOG_VOLUME_NOISE");
    mat->EnableKeyword("_FOG_VOLUME_NOISE");
    // Keywords form a set: enabling one twice leaves a single entry.
    EXPECT_EQ(mat->shaderKeywords().size(), 1u);
    mat->SetRenderQueue(2450);
    Material* copy = New<Material>(*mat);
    EXPECT_EQ(copy->renderQueue(), 2450);
    EXPECT_TRUE(copy->IsKeywordEnabled("_FOG_VOLUME_NOISE"));
    copy->SetColor("_TintColor", Color::black());
    EXPECT_EQ(mat->GetColor("_TintColor"), Color(1, 0.5f, 0, 1));  // a copy is its own material
    Material* other = New<Material>(Shader::Find("Standard"));
    // Copies the values but not the shader, which stays "Standard" as checked below.
    other->CopyPropertiesFromMaterial(*copy);
    EXPECT_EQ(other->GetColor("_TintColor"), Color::black());
    EXPECT_EQ(other->shader()->name(), "Standard");
    EXPECT_EQ(Shader::Find("No/Such/Shader"), nullptr);
    // Globals belong to Shader and not to a material, so they are written and read back without
    // one.
    Shader::SetGlobalMatrix("_PerspCamProj", glm::mat4(2.0f));
    Shader::SetGlobalFloatArray("_GlobalCharLight", {0.1f, 0.2f, 0.3f});
    EXPECT_EQ(Shader::GetGlobalMatrix("_PerspCamProj"), glm::mat4(2.0f));
    EXPECT_EQ(Shader::GetGlobalFloatArray("_GlobalCharLight").size(), 3u);
    EXPECT_EQ(Shader::PropertyToID("_MainTex"), Shader::PropertyToID("_MainTex"));
    EXPECT_EQ(Shader::IDToProperty(Shader::PropertyToID("_Progress")), "_Progress");
}

}  // namespace
