// The adventure scenes' components by type name, and their fields in templates and scenes:
//   AdventureMapCtrl {IsCanMoveCamera, m_CurvePectSpeed, m_CameraLerpSpeed}
//   AdvChallengeCtrl {m_kMapCtrl, m_kMapFuncEnter, m_kBossAnchors, m_kCamLerp: references}
//   AdventureLevelCtrl {SceneObj, PlayerRoot, EventRoot: references; m_MainCameraOrginPos,
//                       m_CameraAndPlayerOffset, m_CameraPosOffset, m_CameraRot, m_CameraOriginPos;
//                       PlayerMoveSpeed, MoveIsUseTimeDelta, MoveDisPerFrame, PetMoveIsUseTimeDelta,
//                       PetMoveDisPerFrame, PetMoveSpeed, IsPetUseJoystickMode, PlayerMoveAcceleration,
//                       PlayerMoveAniSpeed, OffsetOfDesAndMaster, OffsetOfPetAndMaster,
//                       NpcForwardHalfAngle, IsCanJoyStickUntilAutoGoto, NodeMoveSpeed,
//                       NodeMoveAcceleration, CanClick}
//   AdventureSceneTest {AreaID, CloneID, ActorID, ActorIDMin, ActorIDMax, ActorIndex, YOffset,
//                       NeedMask, BossShow, ModelMove}
#include "engine/object.h"
#include "world/adventure_level.h"
#include "world/adventure_map.h"
#include "world/adventure_test_scene.h"
#include "world/world_types.h"

void RegisterAdventureTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<AdventureMapCtrl>("AdventureMapCtrl");
    ComponentTypes::Register<AdvChallengeCtrl>("AdvChallengeCtrl");
    ComponentTypes::Register<AdventureLevelCtrl>("AdventureLevelCtrl");
    ComponentTypes::Register<AdventureSceneTest>("AdventureSceneTest");
}
