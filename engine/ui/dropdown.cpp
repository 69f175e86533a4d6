/*
 * Keeps a list of options with one chosen index, shows the choice in a caption text and image, and
 * opens a pop-up list to change it. Show clones a template below the dropdown, makes one row per
 * option from the toggle inside it, and lays a full-canvas blocker just beneath the list. A click
 * on a row goes through OnSelectItem, which sets the value and closes the list; a click on the
 * blocker only closes it. Hide is the shared way to close, also used on cancel, disable and
 * destruction, and it clears the references that keep Show from opening a second list.
 */
#include "engine/ui/dropdown.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// The path of t below root ("a/b"), empty for root itself.
std::string PathBelow(const Transform* root, const Transform* t) {
    // Walks up from t and puts each parent's name in front, so c under b under root gives "b/c".
    std::string path;
    for (; t && t != root; t = t->parent()) path = path.empty() ? t->name() : t->name() + "/" + path;
    return path;
}

// An empty path is what PathBelow gives for root itself, so it is answered here without a search.
Transform* FindBelow(Transform* root, const std::string& path) { return path.empty() ? root : root->Find(path); }

template <class T>
T* Below(Transform* root, const std::string& path) {
    Transform* t = FindBelow(root, path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// The list sorts at this order and the blocker at one less, so the list stays above the blocker
// and the blocker above canvases of lower order.
constexpr int kListSortingOrder = 30000;

}  // namespace

// The open list and its blocker are not copied: a copy starts closed and cannot destroy the list
// of its source.
Dropdown::Dropdown(const Dropdown& o)
    : Selectable(o),
      m_template(o.m_template),
      m_captionText(o.m_captionText),
      m_itemText(o.m_itemText),
      m_captionImage(o.m_captionImage),
      m_itemImage(o.m_itemImage),
      m_options(o.m_options),
      m_value(o.m_value) {}

Dropdown::~Dropdown() {
    // Hide destroys game objects, so it is skipped when no world is current any more.
    if (World::TryCurrent()) Hide();
}

void Dropdown::SetCaptionText(Text* t) {
    m_captionText = Ref<Text>(t);
    RefreshShownValue();
}

void Dropdown::SetCaptionImage(Image* i) {
    m_captionImage = Ref<Image>(i);
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    m_options = std::move(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) m_options.push_back({t, {}});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    m_options.insert(m_options.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    m_options.clear();
    m_value = 0;
    RefreshShownValue();
}

// Clamps v to the options: with three of them 7 becomes 2 and -1 becomes 0, and with none the
// value is 0. Setting the value already held does nothing, not even a notification. Listeners run
// last, when the value and the caption already agree.
void Dropdown::Set(int v, bool notify) {
    int clamped = m_options.empty() ? 0 : std::clamp(v, 0, int(m_options.size()) - 1);
    if (clamped == m_value) return;
    m_value = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(m_value);
}

void Dropdown::RefreshShownValue() {
    // The clamp is for display only: with m_value 5 and three options the last one is shown while
    // m_value stays 5.
    const OptionData* shown = m_options.empty() ? nullptr : &m_options[size_t(std::clamp(m_value, 0, int(m_options.size()) - 1))];
    if (Text* t = m_captionText.get()) t->SetText(shown ? shown->text : std::string());
    if (Image* i = m_captionImage.get()) {
        i->SetSprite(shown ? shown->image.get() : nullptr);
        // An option without a sprite switches the image off; one with a sprite switches it on
        // again.
        i->SetEnabled(i->sprite() != nullptr);
    }
}

void Dropdown::Show() {
    if (!IsActive() || !IsInteractable() || m_list) return;
    RectTransform* tmpl = m_template.get();
    Toggle* itemToggle = nullptr;
    if (tmpl) {
        if (Text* label = m_itemText.get()) itemToggle = label->gameObject()->GetComponentInParent<Toggle>();
        if (!itemToggle) itemToggle = tmpl->gameObject()->GetComponentInChildren<Toggle>(true);
    }
    // The toggle must lie strictly below the template: the template is cloned as the whole list
    // and the toggle as a row inside it, so one object cannot serve as both.
    if (!tmpl || !itemToggle || !itemToggle->transform()->IsChildOf(tmpl) || itemToggle->transform() == tmpl) {
        Log::Error("[Dropdown] the template of " + name() + " has no item toggle below it");
        return;
    }
    Canvas* root = nullptr;
    if (Canvas* c = gameObject()->GetComponentInParent<Canvas>()) root = c->rootCanvas();
    // The references point into the template, not into its clones, so the positions are kept as
    // name paths and looked up again in each clone.
    std::string itemPath = PathBelow(tmpl, itemToggle->transform());
    // An empty path would mean the row itself, so a dropdown without an item text uses a name
    // meant to match nothing, and the lookup then gives null.
    std::string labelPath = m_itemText ? PathBelow(itemToggle->transform(), m_itemText->transform()) : std::string("\x01");
    std::string imagePath = m_itemImage ? PathBelow(itemToggle->transform(), m_itemImage->transform()) : std::string("\x01");

    // The blocker: the whole root canvas, clear, closing the list when clicked.
    if (root) {
        GameObject* blocker = GameObject::CreateWith<RectTransform>("Blocker");
        auto* rt = static_cast<RectTransform*>(blocker->transform());
        rt->SetParent(root->transform(), false);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        auto* canvas = blocker->AddComponent<Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(kListSortingOrder - 1);
        blocker->AddComponent<GraphicRaycaster>();
        blocker->AddComponent<Image>()->SetColor(Color::clear());
        // The listener holds a Ref instead of this, so a click arriving after the dropdown is gone
        // does nothing.
        Ref<Dropdown> self(this);
        blocker->AddComponent<Button>()->onClick.AddListener([self] {
            if (Dropdown* d = self.get()) d->Hide();
        });
        m_blocker = Ref<GameObject>(blocker);
    }

    GameObject* list = Instantiate(tmpl->gameObject(), transform());
    list->SetName("Dropdown List");
    auto* listCanvas = list->GetComponent<Canvas>() ? list->GetComponent<Canvas>() : list->AddComponent<Canvas>();
    listCanvas->SetOverrideSorting(true);
    listCanvas->SetSortingOrder(kListSortingOrder);
    if (!list->GetComponent<GraphicRaycaster>()) list->AddComponent<GraphicRaycaster>();
    list->SetActive(true);
    m_list = Ref<GameObject>(list);

    Toggle* itemTemplate = Below<Toggle>(list->transform(), itemPath);
    if (!itemTemplate) return;
    auto* itemRect = static_cast<RectTransform*>(itemTemplate->transform());
    float itemHeight = itemRect->rect().height;
    glm::vec2 start = itemRect->anchoredPosition();
    Transform* parent = itemRect->parent();
    // The clone's own toggle stays as the hidden pattern for the rows, which is why each row is
    // activated after it is made.
    itemTemplate->gameObject()->SetActive(false);
    Ref<Dropdown> self(this);
    for (size_t i = 0; i < m_options.size(); ++i) {
        GameObject* item = Instantiate(itemTemplate->gameObject(), parent);
        item->SetName("Item " + std::to_string(i) + ": " + m_options[i].text);
        item->SetActive(true);
        auto* rt = static_cast<RectTransform*>(item->transform());
        // Rows go downwards from the pattern's place: with a start of -10 and a height of 20 they
        // sit at -10, -30 and -50.
        rt->SetAnchoredPosition({start.x, start.y - itemHeight * float(i)});
        if (Text* label = Below<Text>(item->transform(), labelPath)) label->SetText(m_options[i].text);
        if (Image* image = Below<Image>(item->transform(), imagePath)) {
            image->SetSprite(m_options[i].image.get());
            image->SetEnabled(image->sprite() != nullptr);
        }
        Toggle* toggle = item->GetComponent<Toggle>();
        // The current row is marked without notifying and before the listener is added, so
        // building the list selects nothing.
        toggle->SetIsOnWithoutNotify(int(i) == m_value);
        int index = int(i);
        // The new toggle state is ignored: clicking the row already chosen flips it off, yet still
        // counts as picking it and closes the list.
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (Dropdown* d = self.get()) d->OnSelectItem(index);
        });
    }
    if (auto* content = dynamic_cast<RectTransform*>(parent)) {
        glm::vec2 size = content->sizeDelta();
        float listHeight = itemHeight * float(m_options.size());
        // Adding the missing height to the size delta gives the wanted height whatever the anchors
        // are. Five rows of 20 need 100: a content 150 high with a delta of 0 gets -50.
        size.y += listHeight - content->rect().height;
        content->SetSizeDelta(size);
    }
}

// Does nothing when no list is open. The references are reset at once, so Show can open a new list
// straight away.
void Dropdown::Hide() {
    if (GameObject* list = m_list.get()) Destroy(list);
    if (GameObject* blocker = m_blocker.get()) Destroy(blocker);
    m_list.reset();
    m_blocker.reset();
}

void Dropdown::OnSelectItem(int index) {
    SetValue(index);
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }
void Dropdown::OnCancel(BaseEventData&) { Hide(); }

void Dropdown::OnDisable() {
    // The blocker hangs under the root canvas, not under the dropdown, so it would go on covering
    // the canvas if it were not removed here.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::Deserialize(const nlohmann::json& f) {
    Selectable::Deserialize(f);
    if (f.contains("template")) m_template = Ref<RectTransform>(ReferenceField<RectTransform>(f, "template"));
    if (f.contains("captionText")) m_captionText = Ref<Text>(ReferenceField<Text>(f, "captionText"));
    if (f.contains("captionImage")) m_captionImage = Ref<Image>(ReferenceField<Image>(f, "captionImage"));
    if (f.contains("itemText")) m_itemText = Ref<Text>(ReferenceField<Text>(f, "itemText"));
    if (f.contains("itemImage")) m_itemImage = Ref<Image>(ReferenceField<Image>(f, "itemImage"));
    // Options are added to those already held. An entry is either a plain string or an object with
    // a "text" field, and its image is left empty.
    if (auto it = f.find("options"); it != f.end() && it->is_array())
        for (const auto& o : *it) m_options.push_back({o.is_string() ? o.get<std::string>() : o.value("text", std::string()), {}});
    // Stored as read, without clamping, notifying or refreshing the caption; a missing field keeps
    // the present value.
    m_value = f.value("value", m_value);
}

// Covers the five references the copy constructor takes over, so that they can be pointed at the
// counterparts given by the map.
void Dropdown::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(m_template);
    map.Remap(m_captionText);
    map.Remap(m_captionImage);
    map.Remap(m_itemText);
    map.Remap(m_itemImage);
}

}  // namespace engine
