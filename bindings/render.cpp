// Engine rendering, input, audio and device facts the scripts use: cameras, textures, render
// textures, materials and shaders, renderers, particles, lights, scene and quality settings,
// blits, input queries, audio sources and the listener.
#include "bindings/bindings.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace Bindings {

namespace lua = engine::lua;
using namespace engine;

namespace {

// Base classes come first: Texture2D and RenderTexture name Texture as their base, so Texture is
// registered before both. The enums at the end supply the values that the fields and constructors
// here take. A helper like this one has internal linkage, so RegisterRender is the way to reach
// it.
void RegisterTextures(lua_State* L) {
    // The binding form decides what runs when a script touches a member. Property with a getter
    // alone, as for width and height, offers no way to write it. Field points straight at the data
    // member, so a change to filterMode, wrapMode or anisoLevel calls no setter of Texture. If
    // such a change ever needs extra work, switch the entry to a Property with a getter and a
    // setter.
    lua::Class<Texture, Object>(L, "Texture")
        .Property<&Texture::width>("width")
        .Property<&Texture::height>("height")
        .Field<&Texture::filterMode>("filterMode")
        .Field<&Texture::wrapMode>("wrapMode")
        .Field<&Texture::anisoLevel>("anisoLevel");

    // C++ default arguments are not part of a function pointer's type, so each argument count a
    // script may use gets its own lambda. Apply with no argument, Apply(true) and Apply(true,
    // false) reach three different lambdas, and the shorter ones leave the rest to the C++ side.
    // New takes two or four arguments, so a script that gives a format must also give the mipChain
    // flag. GetPixel and SetPixel are bound by pointer, which works only while each name has a
    // single C++ overload.
    lua::Class<Texture2D, Texture>(L, "Texture2D")
        .StaticOverload(
            "New", [](int w, int h) { return New<Texture2D>(w, h); },
            [](int w, int h, TextureFormat f, bool mipChain) { return New<Texture2D>(w, h, f, mipChain); })
        .Property<&Texture2D::format>("format")
        .Method<&Texture2D::GetPixel>("GetPixel")
        .Method<&Texture2D::SetPixel>("SetPixel")
        .Method("GetPixelBilinear", [](const Texture2D& t, float u, float v) { return t.GetPixelBilinear(u, v); })
        .Overload(
            "ReadPixels", [](Texture2D& t, Rect r, int x, int y) { t.ReadPixels(r, x, y); },
            [](Texture2D& t, Rect r, int x, int y, bool mips) { t.ReadPixels(r, x, y, mips); })
        .Overload(
            "Apply", [](Texture2D& t) { t.Apply(); }, [](Texture2D& t, bool mips) { t.Apply(mips); },
            [](Texture2D& t, bool mips, bool unreadable) { t.Apply(mips, unreadable); })
        .Method("Resize", [](Texture2D& t, int w, int h) { return t.Resize(w, h); })
        .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodeToPNG(); })
        .Method("LoadImage", [](Texture2D& t, std::vector<uint8_t> png) { return t.LoadImage(png); });

    // New makes an object through the engine's New, while GetTemporary and ReleaseTemporary are a
    // pair: a texture taken from the first is handed back with the second. GetTemporary accepts
    // two, three or four arguments, and New three or four. The active property has both
    // directions, so a script can read the current target, set its own and put the old one back
    // afterwards. Neither SetActive nor ReleaseTemporary is guarded here; a null pointer is passed
    // on as it is. Writes to antiAliasing go through SetAntiAliasing, whereas useMipMap is reached
    // directly.
    lua::Class<RenderTexture, Texture>(L, "RenderTexture")
        .StaticOverload(
            "New", [](int w, int h, int depth) { return New<RenderTexture>(w, h, depth); },
            [](int w, int h, int depth, RenderTextureFormat f) { return New<RenderTexture>(w, h, depth, f); })
        .StaticOverload(
            "GetTemporary", [](int w, int h) { return RenderTexture::GetTemporary(w, h); },
            [](int w, int h, int depth) { return RenderTexture::GetTemporary(w, h, depth); },
            [](int w, int h, int depth, RenderTextureFormat f) { return RenderTexture::GetTemporary(w, h, depth, f); })
        .Static("ReleaseTemporary", [](RenderTexture* rt) { RenderTexture::ReleaseTemporary(rt); })
        .StaticProperty("active", [] { return RenderTexture::active(); }, [](RenderTexture* rt) { RenderTexture::SetActive(rt); })
        .Property<&RenderTexture::depth>("depth")
        .Property<&RenderTexture::format>("format")
        .Property<&RenderTexture::antiAliasing, &RenderTexture::SetAntiAliasing>("antiAliasing")
        .Field<&RenderTexture::useMipMap>("useMipMap")
        .Method<&RenderTexture::Create>("Create")
        .Method<&RenderTexture::IsCreated>("IsCreated")
        .Method<&RenderTexture::Release>("Release")
        .Method<&RenderTexture::DiscardContents>("DiscardContents");

    // The texture member is a handle, and get() unwraps it so that the script side is given a
    // plain Texture pointer. Texture and rect have getters only, so a script cannot swap the image
    // or region under an existing sprite, while pivot, border and pixelsPerUnit are bound as
    // fields.
    lua::Class<Sprite, Object>(L, "Sprite")
        .Property("texture", [](const Sprite& s) { return s.texture.get(); })
        .Property("rect", [](const Sprite& s) { return s.rect; })
        .Field<&Sprite::pivot>("pivot")
        .Field<&Sprite::border>("border")
        .Field<&Sprite::pixelsPerUnit>("pixelsPerUnit")
        .Property<&Sprite::packed>("packed");
    // Both lookups are bound by member pointer, so their script signature follows the C++
    // declaration: a changed parameter list changes what scripts must pass, and a second overload
    // of either name would make the pointer ambiguous and stop the build.
    lua::Class<SpriteAtlas, Object>(L, "SpriteAtlas")
        .Property<&SpriteAtlas::spriteCount>("spriteCount")
        .Method<&SpriteAtlas::GetSprite>("GetSprite")
        .Method<&SpriteAtlas::GetSprites>("GetSprites");

    // In each pair the string is the name scripts write and the enumerator supplies the value.
    // Renumbering the C++ enum therefore needs no change here, but renaming a string breaks
    // scripts that use it. These values fit the third argument of the four-argument Texture2D New
    // and describe what its format property returns. A new format needs its own pair before
    // scripts can name it.
    lua::Enum<TextureFormat>(L, "TextureFormat",
                             {{"Alpha8", TextureFormat::Alpha8}, {"ARGB4444", TextureFormat::ARGB4444}, {"RGB24", TextureFormat::RGB24},
                              {"RGBA32", TextureFormat::RGBA32}, {"ARGB32", TextureFormat::ARGB32}, {"RGB565", TextureFormat::RGB565}});
    // Shared by RenderTexture's New and GetTemporary, its format property and SystemInfo's
    // SupportsRenderTextureFormat. Default is passed on as an enumerator of its own; nothing here
    // turns it into a concrete format.
    lua::Enum<RenderTextureFormat>(L, "RenderTextureFormat",
                                   {{"ARGB32", RenderTextureFormat::ARGB32}, {"Depth", RenderTextureFormat::Depth},
                                    {"ARGBHalf", RenderTextureFormat::ARGBHalf}, {"RGB565", RenderTextureFormat::RGB565},
                                    {"ARGB4444", RenderTextureFormat::ARGB4444}, {"ARGB1555", RenderTextureFormat::ARGB1555},
                                    {"Default", RenderTextureFormat::Default}});
    // Values for the filterMode field of Texture, and so for Texture2D and RenderTexture, which
    // derive from it.
    lua::Enum<FilterMode>(L, "FilterMode", {{"Point", FilterMode::Point}, {"Bilinear", FilterMode::Bilinear}, {"Trilinear", FilterMode::Trilinear}});
    // Values for the wrapMode field. One value covers the whole texture, as Texture binds a single
    // wrapMode and not one for each axis.
    lua::Enum<TextureWrapMode>(L, "TextureWrapMode",
                               {{"Repeat", TextureWrapMode::Repeat}, {"Clamp", TextureWrapMode::Clamp}, {"Mirror", TextureWrapMode::Mirror}});
}

// Names of shader properties and keywords mostly arrive as string_view, which does not own its
// characters. The engine functions called here must copy a name they want to keep after the call
// returns. Float arrays and keyword lists come by value instead and are moved on, which spares a
// second copy.
void RegisterMaterials(lua_State* L) {
    // Functions with Global in their name are static and need no Shader object. The same split
    // holds for the two LOD limits: globalMaximumLOD belongs to the class and goes through a
    // setter, while maximumLOD is a field of one shader. PropertyToID returns an id, but the
    // setters and getters bound in this function take the name itself, so an id cannot stand in
    // for it. Of the global values, floats and vectors can be read back; colours, arrays and
    // textures are only set.
    lua::Class<Shader, Object>(L, "Shader")
        .Static("Find", [](std::string_view name) { return Shader::Find(name); })
        .Static("PropertyToID", [](std::string_view name) { return Shader::PropertyToID(name); })
        .StaticProperty<&Shader::globalMaximumLOD, &Shader::SetGlobalMaximumLOD>("globalMaximumLOD")
        .Field<&Shader::maximumLOD>("maximumLOD")
        .Property<&Shader::isSupported>("isSupported")
        .Static("SetGlobalFloat", [](std::string_view n, float v) { Shader::SetGlobalFloat(n, v); })
        .Static("SetGlobalVector", [](std::string_view n, glm::vec4 v) { Shader::SetGlobalVector(n, v); })
        .Static("SetGlobalColor", [](std::string_view n, Color c) { Shader::SetGlobalColor(n, c); })
        .Static("SetGlobalFloatArray", [](std::string_view n, std::vector<float> v) { Shader::SetGlobalFloatArray(n, std::move(v)); })
        .Static("SetGlobalTexture", [](std::string_view n, Texture* t) { Shader::SetGlobalTexture(n, t); })
        .Static("GetGlobalFloat", [](std::string_view n) { return Shader::GetGlobalFloat(n); })
        .Static("GetGlobalVector", [](std::string_view n) { return Shader::GetGlobalVector(n); });

    // The two forms of New both take one argument, so the argument's type, not the count, tells
    // them apart. Copying a null Material gives null back, since the copy constructor needs a real
    // object to refer to. Lambdas also pick between C++ overloads that share a name: the color
    // property calls SetColor(c), while the SetColor method calls SetColor(n, c) for a named
    // property. Assigning shaderKeywords hands over the complete list; EnableKeyword and
    // DisableKeyword deal with a single keyword.
    lua::Class<Material, Object>(L, "Material")
        .StaticOverload(
            "New", [](Shader* s) { return New<Material>(s); }, [](Material* m) { return m ? New<Material>(*m) : nullptr; })
        .Property<&Material::shader, &Material::SetShader>("shader")
        .Property("color", [](const Material& m) { return m.color(); }, [](Material& m, Color c) { m.SetColor(c); })
        .Property<&Material::mainTexture, &Material::SetMainTexture>("mainTexture")
        .Property<&Material::renderQueue, &Material::SetRenderQueue>("renderQueue")
        .Property<&Material::passCount>("passCount")
        .Property("shaderKeywords", [](const Material& m) { return m.shaderKeywords(); },
                  [](Material& m, std::vector<std::string> k) { m.SetShaderKeywords(std::move(k)); })
        .Method("HasProperty", [](const Material& m, std::string_view n) { return m.HasProperty(n); })
        .Method("SetFloat", [](Material& m, std::string_view n, float v) { m.SetFloat(n, v); })
        .Method("GetFloat", [](const Material& m, std::string_view n) { return m.GetFloat(n); })
        .Method("SetInt", [](Material& m, std::string_view n, int v) { m.SetInt(n, v); })
        .Method("GetInt", [](const Material& m, std::string_view n) { return m.GetInt(n); })
        .Method("SetColor", [](Material& m, std::string_view n, Color c) { m.SetColor(n, c); })
        .Method("GetColor", [](const Material& m, std::string_view n) { return m.GetColor(n); })
        .Method("SetVector", [](Material& m, std::string_view n, glm::vec4 v) { m.SetVector(n, v); })
        .Method("GetVector", [](const Material& m, std::string_view n) { return m.GetVector(n); })
        .Method("SetTexture", [](Material& m, std::string_view n, Texture* t) { m.SetTexture(n, t); })
        .Method("GetTexture", [](const Material& m, std::string_view n) { return m.GetTexture(n); })
        .Method("SetTextureOffset", [](Material& m, std::string_view n, glm::vec2 v) { m.SetTextureOffset(n, v); })
        .Method("SetTextureScale", [](Material& m, std::string_view n, glm::vec2 v) { m.SetTextureScale(n, v); })
        .Method("SetFloatArray", [](Material& m, std::string_view n, std::vector<float> v) { m.SetFloatArray(n, std::move(v)); })
        .Method("EnableKeyword", [](Material& m, std::string_view k) { m.EnableKeyword(k); })
        .Method("DisableKeyword", [](Material& m, std::string_view k) { m.DisableKeyword(k); })
        .Method("IsKeywordEnabled", [](const Material& m, std::string_view k) { return m.IsKeywordEnabled(k); })
        .Method("CopyPropertiesFromMaterial", [](Material& m, Material* o) {
            // The engine function takes a reference, and dereferencing a null pointer to form one
            // is undefined behaviour. A null source is skipped instead: the call returns without
            // an error and the material keeps its properties.
            if (o) m.CopyPropertiesFromMaterial(*o);
        });

    // A block gathers values that Renderer's SetPropertyBlock then takes as a whole. Its setters
    // use the same order as Material's, name first and value second, so scripts can treat the two
    // alike for floats, colours, vectors and textures. Clear lets one block be filled again for
    // another renderer.
    lua::Class<MaterialPropertyBlock>(L, "MaterialPropertyBlock")
        .Method("SetFloat", [](MaterialPropertyBlock& b, std::string_view n, float v) { b.SetFloat(n, v); })
        .Method("SetColor", [](MaterialPropertyBlock& b, std::string_view n, Color c) { b.SetColor(n, c); })
        .Method("SetVector", [](MaterialPropertyBlock& b, std::string_view n, glm::vec4 v) { b.SetVector(n, v); })
        .Method("SetTexture", [](MaterialPropertyBlock& b, std::string_view n, Texture* t) { b.SetTexture(n, t); })
        .Method<&MaterialPropertyBlock::Clear>("Clear")
        .Property<&MaterialPropertyBlock::isEmpty>("isEmpty");

    // Static functions only; no Graphics object is involved. Blit(src, dst) and Blit(src, dst,
    // mat) leave the remaining choices to the C++ function, while Blit(src, dst, mat, 1) asks for
    // pass 1 of the material. A pass can therefore be given only together with a material
    // argument. The pointers are forwarded without a null check.
    lua::Class<Graphics>(L, "Graphics")
        .StaticOverload(
            "Blit", [](Texture* s, RenderTexture* d) { Graphics::Blit(s, d); },
            [](Texture* s, RenderTexture* d, Material* m) { Graphics::Blit(s, d, m); },
            [](Texture* s, RenderTexture* d, Material* m, int pass) { Graphics::Blit(s, d, m, pass); });
}

// Camera comes with the two enums that its clearFlags and renderingPath properties exchange with
// scripts.
void RegisterCameras(lua_State* L) {
    // Camera state is written through setters throughout, with no direct Field, so the camera gets
    // the chance to react to each change. Setting aspect and calling ResetAspect belong together,
    // as do SetReplacementShader and ResetReplacementShader. The replacement tag is taken as an
    // owned string and moved in, so it does not depend on the script's own string staying alive.
    // The conversion methods are lambdas with exactly one vec3 parameter, which fixes the script
    // signature even if the C++ functions have further defaulted parameters. Cameras as a list
    // come from the function GetAllCameras, their number from the property allCamerasCount.
    lua::Class<Camera, Behaviour>(L, "Camera")
        .StaticProperty("main", [] { return Camera::main(); })
        .StaticProperty("current", [] { return Camera::current(); })
        .StaticProperty("allCamerasCount", [] { return Camera::allCamerasCount(); })
        .Static("GetAllCameras", [] { return Camera::allCameras(); })
        .Property<&Camera::fieldOfView, &Camera::SetFieldOfView>("fieldOfView")
        .Property<&Camera::orthographic, &Camera::SetOrthographic>("orthographic")
        .Property<&Camera::orthographicSize, &Camera::SetOrthographicSize>("orthographicSize")
        .Property<&Camera::nearClipPlane, &Camera::SetNearClipPlane>("nearClipPlane")
        .Property<&Camera::farClipPlane, &Camera::SetFarClipPlane>("farClipPlane")
        .Property<&Camera::aspect, &Camera::SetAspect>("aspect")
        .Method<&Camera::ResetAspect>("ResetAspect")
        .Property("rect", [](const Camera& c) { return c.rect(); }, [](Camera& c, Rect r) { c.SetRect(r); })
        .Property("pixelRect", [](const Camera& c) { return c.pixelRect(); }, [](Camera& c, Rect r) { c.SetPixelRect(r); })
        .Property<&Camera::pixelWidth>("pixelWidth")
        .Property<&Camera::pixelHeight>("pixelHeight")
        .Property<&Camera::depth, &Camera::SetDepth>("depth")
        .Property<&Camera::cullingMask, &Camera::SetCullingMask>("cullingMask")
        .Property<&Camera::clearFlags, &Camera::SetClearFlags>("clearFlags")
        .Property("backgroundColor", [](const Camera& c) { return c.backgroundColor(); },
                  [](Camera& c, Color v) { c.SetBackgroundColor(v); })
        .Property<&Camera::targetTexture, &Camera::SetTargetTexture>("targetTexture")
        .Property<&Camera::depthTextureMode, &Camera::SetDepthTextureMode>("depthTextureMode")
        .Property<&Camera::renderingPath, &Camera::SetRenderingPath>("renderingPath")
        .Property<&Camera::useOcclusionCulling, &Camera::SetUseOcclusionCulling>("useOcclusionCulling")
        .Property<&Camera::allowHDR, &Camera::SetAllowHDR>("allowHDR")
        .Method("SetReplacementShader", [](Camera& c, Shader* s, std::string tag) { c.SetReplacementShader(s, std::move(tag)); })
        .Method<&Camera::ResetReplacementShader>("ResetReplacementShader")
        .Method<&Camera::ResetWorldToCameraMatrix>("ResetWorldToCameraMatrix")
        .Method<&Camera::ResetProjectionMatrix>("ResetProjectionMatrix")
        .Method<&Camera::ResetCullingMatrix>("ResetCullingMatrix")
        .Method("WorldToScreenPoint", [](const Camera& c, glm::vec3 p) { return c.WorldToScreenPoint(p); })
        .Method("ScreenToWorldPoint", [](const Camera& c, glm::vec3 p) { return c.ScreenToWorldPoint(p); })
        .Method("WorldToViewportPoint", [](const Camera& c, glm::vec3 p) { return c.WorldToViewportPoint(p); })
        .Method("ViewportToWorldPoint", [](const Camera& c, glm::vec3 p) { return c.ViewportToWorldPoint(p); })
        .Method("ScreenToViewportPoint", [](const Camera& c, glm::vec3 p) { return c.ScreenToViewportPoint(p); })
        .Method("ViewportToScreenPoint", [](const Camera& c, glm::vec3 p) { return c.ViewportToScreenPoint(p); })
        .Method("ScreenPointToRay", [](const Camera& c, glm::vec3 p) { return c.ScreenPointToRay(p); })
        .Method("ViewportPointToRay", [](const Camera& c, glm::vec3 p) { return c.ViewportPointToRay(p); })
        .Method<&Camera::Render>("Render")
        .Method("CopyFrom", [](Camera& c, Camera* other) {
            // CopyFrom needs a reference, so a null camera is ignored and the target keeps its
            // settings, in the same way as CopyPropertiesFromMaterial on Material.
            if (other) c.CopyFrom(*other);
        });
    // Color and SolidColor are two script names for one value. A camera set with
    // CameraClearFlags.Color therefore reads back the same as one set with
    // CameraClearFlags.SolidColor, and C++ code has one case to handle. Keep both names, as
    // scripts may use either.
    lua::Enum<CameraClearFlags>(L, "CameraClearFlags",
                                {{"Skybox", CameraClearFlags::Skybox}, {"SolidColor", CameraClearFlags::SolidColor},
                                 {"Color", CameraClearFlags::SolidColor}, {"Depth", CameraClearFlags::Depth},
                                 {"Nothing", CameraClearFlags::Nothing}});
    // UsePlayerSettings is a value in its own right, so reading renderingPath can return it
    // instead of one of the concrete paths.
    lua::Enum<RenderingPath>(L, "RenderingPath",
                             {{"UsePlayerSettings", RenderingPath::UsePlayerSettings}, {"VertexLit", RenderingPath::VertexLit},
                              {"Forward", RenderingPath::Forward}, {"DeferredShading", RenderingPath::DeferredShading}});
}

// Renderer is registered ahead of the mesh, skinned, sprite and trail types that name it as their
// base; keep that order when adding another kind. Particles, lights, projectors and the global
// render, quality and device settings follow, each enum next to the class that uses it.
void RegisterRenderers(lua_State* L) {
    // The materials getter takes a non-const Renderer and the sharedMaterials getter a const one,
    // so reading materials is allowed to change the renderer; do not treat the two as
    // interchangeable. Either list is assigned as a whole vector, which means changing one slot
    // takes a full list. The sorting layer can be set by name or by ID, each with its own setter.
    // SetPropertyBlock takes its block by reference, so unlike CopyFrom on Camera it has no branch
    // for a missing argument.
    lua::Class<Renderer, Component>(L, "Renderer")
        .Property<&Renderer::enabled, &Renderer::SetEnabled>("enabled")
        .Property<&Renderer::isVisible>("isVisible")
        .Property<&Renderer::material, &Renderer::SetMaterial>("material")
        .Property<&Renderer::sharedMaterial, &Renderer::SetSharedMaterial>("sharedMaterial")
        .Property("materials", [](Renderer& r) { return r.materials(); },
                  [](Renderer& r, std::vector<Material*> m) { r.SetMaterials(m); })
        .Property("sharedMaterials", [](const Renderer& r) { return r.sharedMaterials(); },
                  [](Renderer& r, std::vector<Material*> m) { r.SetSharedMaterials(m); })
        .Property("sortingLayerName", [](const Renderer& r) { return r.sortingLayerName(); },
                  [](Renderer& r, std::string n) { r.SetSortingLayerName(n); })
        .Property<&Renderer::sortingLayerID, &Renderer::SetSortingLayerID>("sortingLayerID")
        .Property<&Renderer::sortingOrder, &Renderer::SetSortingOrder>("sortingOrder")
        .Field<&Renderer::lightmapIndex>("lightmapIndex")
        .Field<&Renderer::lightmapScaleOffset>("lightmapScaleOffset")
        .Method("SetPropertyBlock", [](Renderer& r, MaterialPropertyBlock& b) { r.SetPropertyBlock(b); });
    // Adds no members of its own. The registration gives the type its script name and ties it to
    // Renderer, and the same goes for SkinnedMeshRenderer below.
    lua::Class<MeshRenderer, Renderer>(L, "MeshRenderer");
    lua::Class<SkinnedMeshRenderer, Renderer>(L, "SkinnedMeshRenderer");
    // A new sprite goes through SetSprite, so the renderer can respond to the swap, while color is
    // a plain data member that is changed without any call.
    lua::Class<SpriteRenderer, Renderer>(L, "SpriteRenderer")
        .Property<&SpriteRenderer::sprite, &SpriteRenderer::SetSprite>("sprite")
        .Field<&SpriteRenderer::color>("color");
    // The number of points is read-only; a script influences the trail through time and emitting,
    // or drops it with Clear.
    lua::Class<TrailRenderer, Renderer>(L, "TrailRenderer")
        .Field<&TrailRenderer::time>("time")
        .Field<&TrailRenderer::emitting>("emitting")
        .Property<&TrailRenderer::positionCount>("positionCount")
        .Method<&TrailRenderer::Clear>("Clear");

    // The optional flag on Play, Stop, Pause, Clear and IsAlive says whether child systems are
    // included; without it the C++ default applies. Arguments are positional, so a stop behaviour
    // can be given only after the flag: Stop(true, ParticleSystemStopBehavior.StopEmitting) works
    // as the three-parameter lambda, counting the system itself. The playing, paused, stopped and
    // emitting states are read-only and change through the methods, whereas duration, loop,
    // simulationSpeed and playOnAwake are bound directly to data.
    lua::Class<ParticleSystem, Behaviour>(L, "ParticleSystem")
        .Overload("Play", [](ParticleSystem& p) { p.Play(); }, [](ParticleSystem& p, bool children) { p.Play(children); })
        .Overload(
            "Stop", [](ParticleSystem& p) { p.Stop(); }, [](ParticleSystem& p, bool children) { p.Stop(children); },
            [](ParticleSystem& p, bool children, ParticleSystemStopBehavior b) { p.Stop(children, b); })
        .Overload("Pause", [](ParticleSystem& p) { p.Pause(); }, [](ParticleSystem& p, bool children) { p.Pause(children); })
        .Overload("Clear", [](ParticleSystem& p) { p.Clear(); }, [](ParticleSystem& p, bool children) { p.Clear(children); })
        .Overload("IsAlive", [](const ParticleSystem& p) { return p.IsAlive(); }, [](const ParticleSystem& p, bool c) { return p.IsAlive(c); })
        .Method<&ParticleSystem::Emit>("Emit")
        .Property<&ParticleSystem::isPlaying>("isPlaying")
        .Property<&ParticleSystem::isPaused>("isPaused")
        .Property<&ParticleSystem::isStopped>("isStopped")
        .Property<&ParticleSystem::isEmitting>("isEmitting")
        .Property<&ParticleSystem::time>("time")
        .Property<&ParticleSystem::particleCount>("particleCount")
        .Field<&ParticleSystem::duration>("duration")
        .Field<&ParticleSystem::loop>("loop")
        .Field<&ParticleSystem::simulationSpeed>("simulationSpeed")
        .Field<&ParticleSystem::playOnAwake>("playOnAwake");
    // Values for the last argument of ParticleSystem's longest Stop form.
    lua::Enum<ParticleSystemStopBehavior>(L, "ParticleSystemStopBehavior",
                                          {{"StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear},
                                           {"StopEmitting", ParticleSystemStopBehavior::StopEmitting}});

    // Light is plain data to scripts: each entry is a direct field, so no function of Light runs
    // on a write, and code that uses a light has to read the current values itself.
    lua::Class<Light, Behaviour>(L, "Light")
        .Field<&Light::type>("type")
        .Field<&Light::color>("color")
        .Field<&Light::intensity>("intensity")
        .Field<&Light::bounceIntensity>("bounceIntensity")
        .Field<&Light::range>("range")
        .Field<&Light::cullingMask>("cullingMask");
    // Values for the type field of Light.
    lua::Enum<LightType>(L, "LightType",
                         {{"Spot", LightType::Spot}, {"Directional", LightType::Directional}, {"Point", LightType::Point}, {"Area", LightType::Area}});
    // The material is the one member that passes through a setter; the projection values and
    // ignoreLayers are direct fields. Compare Camera, whose clip planes, field of view and size
    // all have setters.
    lua::Class<Projector, Behaviour>(L, "Projector")
        .Property<&Projector::material, &Projector::SetMaterial>("material")
        .Field<&Projector::nearClipPlane>("nearClipPlane")
        .Field<&Projector::farClipPlane>("farClipPlane")
        .Field<&Projector::fieldOfView>("fieldOfView")
        .Field<&Projector::aspectRatio>("aspectRatio")
        .Field<&Projector::orthographic>("orthographic")
        .Field<&Projector::orthographicSize>("orthographicSize")
        .Field<&Projector::ignoreLayers>("ignoreLayers");

    // These are global settings reached through static getter and setter pairs, so a write from
    // one script is seen by whatever reads them next. A script that changes fog for a while should
    // save the old values and restore them.
    lua::Class<RenderSettings>(L, "RenderSettings")
        .StaticProperty<&RenderSettings::ambientLight, &RenderSettings::SetAmbientLight>("ambientLight")
        .StaticProperty<&RenderSettings::fog, &RenderSettings::SetFog>("fog")
        .StaticProperty<&RenderSettings::fogMode, &RenderSettings::SetFogMode>("fogMode")
        .StaticProperty<&RenderSettings::fogColor, &RenderSettings::SetFogColor>("fogColor")
        .StaticProperty<&RenderSettings::fogDensity, &RenderSettings::SetFogDensity>("fogDensity")
        .StaticProperty<&RenderSettings::fogStartDistance, &RenderSettings::SetFogStartDistance>("fogStartDistance")
        .StaticProperty<&RenderSettings::fogEndDistance, &RenderSettings::SetFogEndDistance>("fogEndDistance");
    // Values for RenderSettings.fogMode. Whether fog is drawn at all is the separate fog property,
    // as no mode here stands for off.
    lua::Enum<FogMode>(L, "FogMode",
                       {{"Linear", FogMode::Linear}, {"Exponential", FogMode::Exponential}, {"ExponentialSquared", FogMode::ExponentialSquared}});
    // Reading antiAliasing takes the static variable directly, but writing it calls
    // SetAntiAliasing. Binding it with StaticVar like its two neighbours would bypass that call
    // and change the number alone.
    lua::Class<QualitySettings>(L, "QualitySettings")
        .StaticProperty("antiAliasing", [] { return QualitySettings::antiAliasing; }, [](int v) { QualitySettings::SetAntiAliasing(v); })
        .StaticVar<&QualitySettings::masterTextureLimit>("masterTextureLimit")
        .StaticVar<&QualitySettings::pixelLightCount>("pixelLightCount");
    // Facts about the device, with getters only. The format query takes the script's
    // RenderTextureFormat and casts it to int for the engine function, so scripts pass the same
    // enum value they would give to RenderTexture's New or GetTemporary. Asking first with
    // RenderTextureFormat.ARGBHalf, for example, lets a script choose another format if the answer
    // is false.
    lua::Class<SystemInfo>(L, "SystemInfo")
        .StaticProperty<&SystemInfo::systemMemorySize>("systemMemorySize")
        .StaticProperty<&SystemInfo::graphicsMemorySize>("graphicsMemorySize")
        .StaticProperty<&SystemInfo::deviceModel>("deviceModel")
        .StaticProperty<&SystemInfo::graphicsDeviceName>("graphicsDeviceName")
        .StaticProperty<&SystemInfo::supportsImageEffects>("supportsImageEffects")
        .StaticProperty<&SystemInfo::supportsRenderTextures>("supportsRenderTextures")
        .StaticProperty<&SystemInfo::supports3DTextures>("supports3DTextures")
        .Static("SupportsRenderTextureFormat", [](RenderTextureFormat f) { return SystemInfo::SupportsRenderTextureFormat(int(f)); });
}

// Input queries, the clipboard text and the enums for touch phases and keys are registered here.
void RegisterInput(lua_State* L) {
    // Nearly all entries only read input state. The exceptions are multiTouchEnabled, which has a
    // setter, and PushTouch, which writes to the InputQueue instance instead of calling Input.
    // Indices and button numbers are forwarded without a range check in these lambdas, so a script
    // should compare a GetTouch index with touchCount first: with a touchCount of 2, the indices
    // are 0 and 1.
    lua::Class<Input>(L, "Input")
        .StaticProperty("touchCount", [] { return Input::touchCount(); })
        .Static("GetTouch", [](int i) { return Input::GetTouch(i); })
        .StaticProperty("touches", [] { return Input::touches(); })
        .StaticProperty("multiTouchEnabled", [] { return Input::multiTouchEnabled(); }, [](bool on) { Input::SetMultiTouchEnabled(on); })
        .Static("GetMouseButton", [](int b) { return Input::GetMouseButton(b); })
        .Static("GetMouseButtonDown", [](int b) { return Input::GetMouseButtonDown(b); })
        .Static("GetMouseButtonUp", [](int b) { return Input::GetMouseButtonUp(b); })
        .StaticProperty("mousePosition", [] { return Input::mousePosition(); })
        .StaticProperty("mouseScrollDelta", [] { return Input::mouseScrollDelta(); })
        .Static("GetKey", [](KeyCode k) { return Input::GetKey(k); })
        .Static("GetKeyDown", [](KeyCode k) { return Input::GetKeyDown(k); })
        .Static("GetKeyUp", [](KeyCode k) { return Input::GetKeyUp(k); })
        .StaticProperty("anyKey", [] { return Input::anyKey(); })
        .StaticProperty("anyKeyDown", [] { return Input::anyKeyDown(); })
        .StaticProperty("inputString", [] { return Input::inputString(); })
        .StaticProperty("acceleration", [] { return Input::acceleration(); })
        .StaticProperty("compositionString", [] { return Input::compositionString(); })
        // A touch for the next frame, as the device would report it (the demo's finger).
        .Static("PushTouch", [](int finger, TouchPhase phase, glm::vec2 position) { InputQueue::Get().PushTouch(finger, phase, position); });
    // The setter takes its own string and moves it on, so the stored text does not rely on memory
    // that belongs to Lua.
    lua::Class<GUIUtility>(L, "GUIUtility")
        .StaticProperty("systemCopyBuffer", [] { return GUIUtility::systemCopyBuffer(); },
                        [](std::string t) { GUIUtility::SetSystemCopyBuffer(std::move(t)); });
    // Scripts also pass these values in, as the second argument of PushTouch, and not just compare
    // against them.
    lua::Enum<TouchPhase>(L, "TouchPhase",
                          {{"Began", TouchPhase::Began}, {"Moved", TouchPhase::Moved}, {"Stationary", TouchPhase::Stationary},
                           {"Ended", TouchPhase::Ended}, {"Canceled", TouchPhase::Canceled}});
    // This is a selection of keys, not a full keyboard: the letters are A, D, S and W, and F1 is
    // the sole function key. To use another key in a script, add its pair here. Mouse buttons have
    // key codes too, so GetKey(KeyCode.Mouse0) is a valid call beside GetMouseButton(0).
    lua::Enum<KeyCode>(
        L, "KeyCode",
        {{"None", KeyCode::None},         {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
         {"Return", KeyCode::Return},     {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},
         {"Delete", KeyCode::Delete},     {"Alpha0", KeyCode::Alpha0},       {"Alpha1", KeyCode::Alpha1},
         {"Alpha2", KeyCode::Alpha2},     {"Alpha3", KeyCode::Alpha3},       {"Alpha4", KeyCode::Alpha4},
         {"Alpha5", KeyCode::Alpha5},     {"Alpha6", KeyCode::Alpha6},       {"Alpha7", KeyCode::Alpha7},
         {"Alpha8", KeyCode::Alpha8},     {"Alpha9", KeyCode::Alpha9},       {"A", KeyCode::A},
         {"D", KeyCode::D},               {"S", KeyCode::S},                 {"W", KeyCode::W},
         {"Keypad0", KeyCode::Keypad0},   {"Keypad1", KeyCode::Keypad1},     {"Keypad2", KeyCode::Keypad2},
         {"Keypad3", KeyCode::Keypad3},   {"Keypad4", KeyCode::Keypad4},     {"Keypad5", KeyCode::Keypad5},
         {"Keypad6", KeyCode::Keypad6},   {"Keypad7", KeyCode::Keypad7},     {"Keypad8", KeyCode::Keypad8},
         {"Keypad9", KeyCode::Keypad9},   {"KeypadEnter", KeyCode::KeypadEnter}, {"UpArrow", KeyCode::UpArrow},
         {"DownArrow", KeyCode::DownArrow}, {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow},
         {"F1", KeyCode::F1},             {"LeftShift", KeyCode::LeftShift}, {"LeftControl", KeyCode::LeftControl},
         {"Menu", KeyCode::Menu},         {"Mouse0", KeyCode::Mouse0},       {"Mouse1", KeyCode::Mouse1},
         {"Mouse2", KeyCode::Mouse2}});
}

// Covers clips, the sources that play them and the listener, followed by the enum for a source's
// rolloffMode.
void RegisterAudio(lua_State* L) {
    // The sample count comes from a getter, while length, frequency and channels are stored
    // members of the clip.
    lua::Class<AudioClip, Object>(L, "AudioClip")
        .Field<&AudioClip::length>("length")
        .Field<&AudioClip::frequency>("frequency")
        .Field<&AudioClip::channels>("channels")
        .Property<&AudioClip::samples>("samples");
    // Changes to clip, pitch and time run setters; volume, loop, mute and the distance values are
    // written straight into the source, so a playing sound follows them only where the audio code
    // reads those fields again. Play takes its sound from the source, but PlayOneShot is given a
    // clip as an argument and leaves the clip property alone as far as this binding goes. Its
    // optional float is a volume for that one call.
    lua::Class<AudioSource, Behaviour>(L, "AudioSource")
        .Property<&AudioSource::clip, &AudioSource::SetClip>("clip")
        .Field<&AudioSource::volume>("volume")
        .Property<&AudioSource::pitch, &AudioSource::SetPitch>("pitch")
        .Field<&AudioSource::loop>("loop")
        .Field<&AudioSource::mute>("mute")
        .Field<&AudioSource::playOnAwake>("playOnAwake")
        .Field<&AudioSource::spatialBlend>("spatialBlend")
        .Field<&AudioSource::minDistance>("minDistance")
        .Field<&AudioSource::maxDistance>("maxDistance")
        .Field<&AudioSource::rolloffMode>("rolloffMode")
        .Property<&AudioSource::isPlaying>("isPlaying")
        .Property<&AudioSource::time, &AudioSource::SetTime>("time")
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::PlayDelayed>("PlayDelayed")
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::UnPause>("UnPause")
        .Method<&AudioSource::Stop>("Stop")
        .Overload(
            "PlayOneShot", [](AudioSource& s, AudioClip* c) { s.PlayOneShot(c); },
            [](AudioSource& s, AudioClip* c, float v) { s.PlayOneShot(c, v); });
    // Volume and pause are static, so they are set on the AudioListener class and apply to no
    // particular listener object, even though the class derives from Behaviour and can have
    // instances.
    lua::Class<AudioListener, Behaviour>(L, "AudioListener")
        .StaticProperty<&AudioListener::volume, &AudioListener::SetVolume>("volume")
        .StaticProperty<&AudioListener::pause, &AudioListener::SetPause>("pause");
    // Values for the rolloffMode field of AudioSource.
    lua::Enum<AudioRolloffMode>(L, "AudioRolloffMode",
                                {{"Logarithmic", AudioRolloffMode::Logarithmic}, {"Linear", AudioRolloffMode::Linear},
                                 {"Custom", AudioRolloffMode::Custom}});
}

}  // namespace

// Entry point for this group of bindings, called with the Lua state that is to receive them. No
// helper uses a class from another helper as a base, so base classes do not force an order among
// the six calls. Object, Component and Behaviour are named as bases by several of them but are not
// registered by any of these calls.
void RegisterRender(lua_State* L) {
    RegisterTextures(L);
    RegisterMaterials(L);
    RegisterCameras(L);
    RegisterRenderers(L);
    RegisterInput(L);
    RegisterAudio(L);
    // No class registered above takes or returns this enum, so it stands here on its own instead
    // of inside a helper.
    lua::Enum<PrimitiveType>(L, "PrimitiveType",
                             {{"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule}, {"Cylinder", PrimitiveType::Cylinder},
                              {"Cube", PrimitiveType::Cube}, {"Plane", PrimitiveType::Plane}, {"Quad", PrimitiveType::Quad}});
    // Like PrimitiveType, it serves script code beyond the classes bound above. AutoRotation sits
    // in the same list as the four fixed orientations, so code that switches on the value has five
    // cases to consider.
    lua::Enum<ScreenOrientation>(L, "ScreenOrientation",
                                 {{"Portrait", ScreenOrientation::Portrait}, {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
                                  {"LandscapeLeft", ScreenOrientation::LandscapeLeft}, {"LandscapeRight", ScreenOrientation::LandscapeRight},
                                  {"AutoRotation", ScreenOrientation::AutoRotation}});
}

}  // namespace Bindings
