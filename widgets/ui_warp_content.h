#pragma once
// A recycling grid or list over a scroll view: the data stays with the scripts, the list keeps
// one record per data index and gives item objects (from a pool of the pool module) only to
// the records of its window of `viewCount` lines, `maxPerLine` cells each. An object that comes
// into the window goes to the native item callback, then to the script's (self table first).
//
// Moving the window visits the records of the old window and of the new one only, in index
// order, so its cost follows the window's size whatever the item count.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "resources/pool_module.h"
#include "widgets/warp_motion.h"

class WarpItemData {
public:
    explicit WarpItemData(int32_t index) : Index(index) {}
    int32_t Index;
    engine::Ref<GameBase::PoolCtrl> ItemPoolCtrl;
};

class UIWarpContent : public Widgets::WarpMotion {
public:
    enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1, Ignore = 2 };
    using LerpType = Widgets::LerpType;
    using OnInitializeItem = std::function<void(engine::GameObject*, int32_t)>;

    UIWarpContent() = default;
    UIWarpContent(const UIWarpContent& o);

    OnInitializeItem onInitializeItem;
    Widgets::LuaFunction onInitializeItemLua;
    bool isDirty = true;
    Arrangement arrangement = Arrangement::Horizontal;
    int32_t maxPerLine = 1;
    float cellWidth = 200;
    float cellHeight = 200;
    float cellWidthSpace = 0;
    float cellHeightSpace = 0;
    int32_t viewCount = 5;
    int32_t FixMaxCount = 5;
    int32_t visibleCount = 1;
    float offsetForVisible = 0;
    engine::Ref<engine::GameObject> goItemPrefab;
    bool notIndexingAuto = false;
    engine::Ref<engine::GridLayoutGroup> gridLayoutGroup;
    int32_t dataCount = 0;
    int32_t curScrollPerLineIndex = -1;
    std::vector<WarpItemData> m_kItemList;
    engine::Ref<GameBase::GameObjectPool> m_kItemPool;
    engine::Ref<engine::Image> m_Image_Viewport;
    int32_t m_iDataCount = 0;
    std::string m_sPoolName;
    bool ChangeItemSize = false;

    int32_t GetCurrentScrollPerLineIndex() const { return curScrollPerLineIndex; }

    void Init(int32_t count);
    void AddInitFunction(const Widgets::LuaTable& self) { mSelf = self; }
    void UpdateItem(int32_t index);
    void Refresh();
    void setUpdateRectItem(int32_t line);
    void AddItem(int32_t index);
    void DelItem(int32_t index);
    void ClearItems();
    glm::vec3 getLocalPositionByIndex(int32_t index) const;
    void ResetPos();
    void AimAtFirstPos(int32_t number) { Aim(AimKind::First, number, 0, glm::vec2(0.0f)); }
    void AimAtEndPos(int32_t number) { Aim(AimKind::End, number, 0, glm::vec2(0.0f)); }
    void AimAtCenterPos(int32_t number) { Aim(AimKind::Center, number, 0, glm::vec2(0.0f)); }
    void AimAtLastPos(int32_t oldNumber, int32_t newNumber, glm::vec2 position) { Aim(AimKind::Last, newNumber, oldNumber, position); }
    void SetItemInView(int32_t index);
    void setUpdateContentSize();
    int32_t getCurScrollPerLineIndex() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    enum class AimKind { First, End, Center, Last };
    void Initialize();
    void Aim(AimKind kind, int32_t number, int32_t oldNumber, glm::vec2 position);
    void SetNormalizedOnAxis(float value);
    void RaiseStop() override;
    void OnScrolled();
    void ShowRecord(WarpItemData& record);
    void RecycleRecord(WarpItemData& record);
    void CallItem(const WarpItemData& record);
    // The records a window of lines [line, line + viewCount) holds, clipped to the data.
    std::pair<int32_t, int32_t> WindowOf(int32_t line) const;
    int32_t RecordCount() const { return std::min(dataCount, int32_t(m_kItemList.size())); }
    float PitchX() const { return cellWidth + cellWidthSpace; }
    float PitchY() const { return cellHeight + cellHeightSpace; }

    // The records that may hold objects: every record outside has none.
    int32_t m_shownBegin = 0, m_shownEnd = 0;
};
