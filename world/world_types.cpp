// The world's components by type name, and their fields in templates and scenes:
//   AdjustCamFovCfg, AdjustSplitCamera {DefaultWidth, DefaultHeight, IsAdjust / isAdjust}
//   ResetCameraTransform, SubCamera (no fields)
//   GravityCameraCfg {XSpeed, YSpeed, SmoothRotateSpeed}
//   LerpMoveCamera {m_fSpeed, m_fFinishEpsilon, m_fSpeedUpEpsilon}
//   CameraPreview {ObjectCamera: reference}
//   BezierCurve {resolution, drawColor, close, EnableFieldOfViewFlag, FrustrumSizeSlider,
//                points: [references to BezierPoint]}
//   BezierPoint {curve: reference, handleStyle: "Connected"|"Broken"|"None" or 0..2, direction,
//                handle1, handle2}
//   HeadLookCameraConfigObj {m_IsSetConfigToTarget, m_Config: {preset fields by name},
//                            m_Curve, m_CurveRootObj: references}
//   HeadLookCamera {m_DistancePect_Init, m_ZoomScale, IsUseCameraBlock, m_ConfigPlayerObj: reference}
//   TouchCamera {RotateSpeed, ZoomSpeed, MobileZoomSeepd, RotateYMin, RotateYMax, DistanceMin,
//                DistanceMax}
//   GenericMapSceneCtrl {CameraCtrl: {EventLayer: mask or [layer names], DragSpeed,
//                        _playerLookPoint, BoundsOffset, _headLookObj, _camFollow: references},
//                        ModelRoot, _PointLB, _PointRT: references}
//   SceneSchedulerNative (no fields)
//   DollControl, PlayerMoveController (no fields; made by the scene controllers)
//   NodeRange {m_RangeLength, m_RangeLengthY, m_RangeLengthZ, m_RangeType: "Circle"|"Box" or 0|1,
//              m_Color, m_fForwardAngle}
//   GameTownShaderControl {hologramMat: asset reference}
//   GameTownSceneControl {m_OwnHeroRoot, m_OtherHeroRoot, m_SceneObjsRoot, m_CameraMoveAnimator,
//                         m_HomeDoorAnimator: references; m_RuntimeAnimatorController, hologramMat:
//                         asset references; m_CabHideSceneRoot: [references]; PlayerMoveSpeed,
//                         PlayerMoveAcceleration, OffsetOfDesAndMaster, OffsetOfPetAndMaster,
//                         m_fSyncPosTime}
#include "world/world_types.h"

#include <mutex>

#include "engine/object.h"
#include "world/bezier_curve.h"
#include "world/camera_helpers.h"
#include "world/camera_module.h"
#include "world/game_town_scene_control.h"
#include "world/game_town_shader_control.h"
#include "world/head_look_camera.h"
#include "world/lerp_move_camera.h"
#include "world/map_camera.h"
#include "world/node_range.h"
#include "world/player_move_controller.h"
#include "world/rt_camera.h"
#include "world/scene_scheduler.h"
#include "world/touch_camera.h"

void RegisterWorldTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ComponentTypes;
        ComponentTypes::Register<SceneSchedulerNative>("SceneSchedulerNative");
        ComponentTypes::Register<AdjustCamFovCfg>("AdjustCamFovCfg");
        ComponentTypes::Register<AdjustSplitCamera>("AdjustSplitCamera");
        ComponentTypes::Register<ResetCameraTransform>("ResetCameraTransform");
        ComponentTypes::Register<GravityCameraCfg>("GravityCameraCfg");
        ComponentTypes::Register<SubCamera>("SubCamera");
        ComponentTypes::Register<LerpMoveCamera>("LerpMoveCamera");
        ComponentTypes::Register<CameraPreview>("CameraPreview");
        ComponentTypes::Register<BezierCurve>("BezierCurve");
        ComponentTypes::Register<BezierPoint>("BezierPoint");
        ComponentTypes::Register<HeadLookCameraConfigObj>("HeadLookCameraConfigObj");
        ComponentTypes::Register<HeadLookCamera>("HeadLookCamera");
        ComponentTypes::Register<TouchCamera>("TouchCamera");
        ComponentTypes::Register<GenericMapSceneCtrl>("GenericMapSceneCtrl");
        ComponentTypes::Register<DollControl>("DollControl");
        ComponentTypes::Register<NodeRange>("NodeRange");
        ComponentTypes::Register<PlayerMoveController>("PlayerMoveController");
        ComponentTypes::Register<GameTownShaderControl>("GameTownShaderControl");
        ComponentTypes::Register<GameTownSceneControl>("GameTownSceneControl");
        RegisterHubTypes();
        RegisterAdventureTypes();
    });
}
