// The hub and scene-content components by type name, and their fields in templates and scenes:
//   EnvLightingUpdater {AmbientColor, ResetWhenDisable}
//   FogControl {FadeSpeed, Rate, fog, cam: references}
//   UnderWaterFog {fogColor, height, heightDensity, startDistance, fogShader, fogMaterial}
//   FogVolume {ForwardRenderingCamera, Sun, _NoiseVolume, Gradient: references; the settings by
//              field name (fogVolumeScale, FogColor, Exposure, Visibility, ... DrawOrder)}
//   CameraDepthMode (no fields), EnableDepthBuffer {enable}
//   MeshLightmapSetting {lightmapIndex, lightmapScaleOffset}
//   Mirror {textureSize, clipPlaneOffset, reflectLayers}
//   MirrorReflection {reflectionMask, clearColor, reflectSkybox, m_DisablePixelLights,
//                     UpdateSceneView, clipPlaneOffset, reflectionSampler}
//   AreaEffectConfigObj {m_Configs: [{m_EffectAnimator: reference, m_StartDelayTime,
//                        m_StartParam, m_StopDelayTime, m_StopParam}]}
//   BgTrigger, Rotate (no fields)
//   UIIsleCtrl {_pointerParent, _pointerPrefab, _cellScroll: references}
//   DungeonMapPect {m_AreaPect}
//   GameGuildSceneControl {m_OtherHeroRoot: reference, TapMaxDuration, TapMaxDeltaMovement,
//                          PlayerMoveSpeed, PlayerMoveAcceleration}
//   GameHomeSceneControl {m_OwnHeroRoot, m_SceneObjsRoot: references, TapMaxDuration,
//                         TapMaxDeltaMovement}
//   IsleOfConquestSceneControl {m_dollRoot: reference, WalkSpeed, DragSpeed, RandomHeightList,
//                               BubbleUIOffset}
#include "engine/object.h"
#include "world/guild_scene.h"
#include "world/isle_helpers.h"
#include "world/isle_scene.h"
#include "world/scene_effects.h"
#include "world/scene_props.h"
#include "world/world_types.h"

void RegisterHubTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<EnvLightingUpdater>("EnvLightingUpdater");
    ComponentTypes::Register<FogControl>("FogControl");
    ComponentTypes::Register<UnderWaterFog>("UnderWaterFog");
    ComponentTypes::Register<FogVolume>("FogVolume");
    ComponentTypes::Register<CameraDepthMode>("CameraDepthMode");
    ComponentTypes::Register<EnableDepthBuffer>("EnableDepthBuffer");
    ComponentTypes::Register<MeshLightmapSetting>("MeshLightmapSetting");
    ComponentTypes::Register<Mirror>("Mirror");
    ComponentTypes::Register<MirrorReflection>("MirrorReflection");
    ComponentTypes::Register<AreaEffectConfigObj>("AreaEffectConfigObj");
    ComponentTypes::Register<BgTrigger>("BgTrigger");
    ComponentTypes::Register<Rotate>("Rotate");
    ComponentTypes::Register<UIIsleCtrl>("UIIsleCtrl");
    ComponentTypes::Register<DungeonMapPect>("DungeonMapPect");
    ComponentTypes::Register<GameGuildSceneControl>("GameGuildSceneControl");
    ComponentTypes::Register<GameHomeSceneControl>("GameHomeSceneControl");
    ComponentTypes::Register<IsleOfConquestSceneControl>("IsleOfConquestSceneControl");
}
