/*
 * Edits a line or block of text held as UTF-16 units and mirrors it into a Text component and a
 * placeholder. Selection, click or submit only requests focus; the next LateUpdate grants it,
 * saves the text for a later cancel and selects everything. While focused, OnUpdateSelected drains
 * the event queue into KeyPressed, which moves the caret or edits through Append, Validate and
 * Insert. The anchor and focus indices are shared by all of this, are equal when nothing is
 * selected, and must stay within the text. Code that changes the text directly then has to raise
 * the change event and refresh the label itself.
 */
#include "engine/ui/input_field.h"

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/text/utf16.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

std::u16string ToUnits(std::string_view s) { return text::Utf8ToUtf16(s); }
std::string ToUtf8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// Code points above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
// which gives 0xD83D and 0xDE00. One call can therefore add two units, which matters to the
// character limit.
void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(char16_t(c));
    }
}

// Word movement stops at these characters alone, so "a-b" counts as one word.
bool IsSeparator(char16_t c) { return c == u' ' || c == u'.' || c == u',' || c == u'\t' || c == u'\n'; }

}  // namespace

// Callbacks, caret, selection, focus state and the saved original are left out, so a copy starts
// unfocused with no listeners of its own. A new setting must be added to this list by hand or
// copies will silently lose it.
InputField::InputField(const InputField& o)
    : Selectable(o),
      characterValidation(o.characterValidation),
      inputType(o.inputType),
      readOnly(o.readOnly),
      asteriskChar(o.asteriskChar),
      m_text(o.m_text),
      m_textComponent(o.m_textComponent),
      m_placeholder(o.m_placeholder),
      m_characterLimit(o.m_characterLimit),
      m_contentType(o.m_contentType),
      m_lineType(o.m_lineType) {}

std::string InputField::text() const { return ToUtf8(m_text); }

Text* InputField::textComponent() const { return m_textComponent.get(); }

void InputField::SetTextComponent(Text* t) {
    m_textComponent = Ref<Text>(t);
    UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* g) {
    m_placeholder = Ref<Graphic>(g);
    UpdateLabel();
}

void InputField::SetCharacterLimit(int n) {
    // Zero means no limit, and negative values are turned into it.
    m_characterLimit = std::max(0, n);
    // Shortening goes through SetText, so listeners hear of the cut.
    if (m_characterLimit > 0 && int(m_text.size()) > m_characterLimit) SetText(text::Utf16Substring(text(), 0, size_t(m_characterLimit)));
}

// Sets the rules for later input; text already in the field is not checked again.
void InputField::SetContentType(ContentType t) {
    m_contentType = t;
    switch (t) {
    case ContentType::IntegerNumber: case ContentType::Pin: characterValidation = CharacterValidation::Integer; break;
    case ContentType::DecimalNumber: characterValidation = CharacterValidation::Decimal; break;
    case ContentType::Alphanumeric: characterValidation = CharacterValidation::Alphanumeric; break;
    case ContentType::Name: characterValidation = CharacterValidation::Name; break;
    case ContentType::EmailAddress: characterValidation = CharacterValidation::EmailAddress; break;
    case ContentType::Password: inputType = InputType::Password; characterValidation = CharacterValidation::None; break;
    default: characterValidation = CharacterValidation::None; break;
    }
    // Standard, Autocorrected and Custom keep whatever line type was set; the other types force a
    // single line.
    if (t != ContentType::Standard && t != ContentType::Autocorrected && t != ContentType::Custom) m_lineType = LineType::SingleLine;
}

void InputField::SetTextInternal(std::string_view value, bool notify) {
    std::u16string units = ToUnits(value);
    // Line breaks go first, so they count neither for validation nor towards the limit.
    if (!multiLine()) std::erase_if(units, [](char16_t c) { return c == u'\n' || c == u'\r'; });
    if (characterValidation != CharacterValidation::None) {
        std::u16string valid;
        for (size_t i = 0; i < units.size(); ++i) {
            // Each unit is judged against what has been accepted so far, not against the raw
            // input. With Integer, "1-2" becomes "12", since the minus would land at index 1.
            char32_t c = Validate(valid, int(valid.size()), units[i]);
            if (c) AppendCodePoint(valid, c);
        }
        units = std::move(valid);
    }
    if (m_characterLimit > 0 && int(units.size()) > m_characterLimit) {
        units.resize(size_t(m_characterLimit));
        if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();  // no half pair
    }
    // Equal text ends here, after filtering, so a value that is filtered back to the current text
    // raises no event.
    if (units == m_text) return;
    m_text = std::move(units);
    // The new text may be shorter, and later substr, erase and insert calls rely on both indices
    // being inside it.
    m_anchor = ClampPos(m_anchor);
    m_focus = ClampPos(m_focus);
    if (notify) SendOnValueChanged();
    UpdateLabel();
}

void InputField::SetCaretPosition(int p) {
    m_anchor = m_focus = ClampPos(p);
    UpdateLabel();
}

void InputField::SetSelectionAnchorPosition(int p) {
    m_anchor = ClampPos(p);
    UpdateLabel();
}

void InputField::SetSelectionFocusPosition(int p) {
    m_focus = ClampPos(p);
    UpdateLabel();
}

void InputField::SendOnValueChanged() { onValueChanged.Invoke(ToUtf8(m_text)); }

std::string InputField::SelectedText() const {
    // The focus lies before the anchor after a backward selection, so the two are put in order
    // first.
    int a = std::min(m_anchor, m_focus), b = std::max(m_anchor, m_focus);
    return ToUtf8(m_text.substr(size_t(a), size_t(b - a)));
}

void InputField::SelectAll() {
    m_anchor = 0;
    m_focus = int(m_text.size());
}

void InputField::MoveTextStart(bool shift) {
    m_focus = 0;
    if (!shift) m_anchor = 0;
}

void InputField::MoveTextEnd(bool shift) {
    m_focus = int(m_text.size());
    if (!shift) m_anchor = m_focus;
}

void InputField::MoveLeft(bool shift, bool word) {
    // Without Shift an existing selection collapses to its lower end and the caret takes no
    // further step: anchor 2 and focus 5 both become 2.
    if (m_anchor != m_focus && !shift) {
        m_anchor = m_focus = std::min(m_anchor, m_focus);
        return;
    }
    int p = m_focus;
    // Separators are skipped first, then the word before them. In "foo, bar" the caret goes from 5
    // back to 3 and then to 0.
    if (word) {
        while (p > 0 && IsSeparator(m_text[size_t(p - 1)])) --p;
        while (p > 0 && !IsSeparator(m_text[size_t(p - 1)])) --p;
    } else if (p > 0) {
        --p;
        if (p > 0 && m_text[size_t(p)] >= 0xDC00 && m_text[size_t(p)] <= 0xDFFF) --p;  // over a whole pair
    }
    m_focus = p;
    if (!shift) m_anchor = p;
}

void InputField::MoveRight(bool shift, bool word) {
    if (m_anchor != m_focus && !shift) {
        m_anchor = m_focus = std::max(m_anchor, m_focus);
        return;
    }
    int n = int(m_text.size()), p = m_focus;
    // Mirrors the leftward move by crossing the word and then the separators, landing on the start
    // of the next word: in "foo, bar" from 0 to 3 to 5.
    if (word) {
        while (p < n && !IsSeparator(m_text[size_t(p)])) ++p;
        while (p < n && IsSeparator(m_text[size_t(p)])) ++p;
    } else if (p < n) {
        ++p;
        // Landing on a low surrogate means the step split a pair, so one more unit is taken.
        if (p < n && m_text[size_t(p)] >= 0xDC00 && m_text[size_t(p)] <= 0xDFFF) ++p;
    }
    m_focus = p;
    if (!shift) m_anchor = p;
}

// Leaves the caret at the lower end of the removed range. It raises no event and leaves the label
// alone, so that callers can combine it with an insertion and report once.
void InputField::DeleteSelection() {
    if (m_anchor == m_focus) return;
    int a = std::min(m_anchor, m_focus), b = std::max(m_anchor, m_focus);
    m_text.erase(size_t(a), size_t(b - a));
    m_anchor = m_focus = a;
}

void InputField::Backspace() {
    if (readOnly) return;
    if (m_anchor != m_focus) {
        DeleteSelection();
    } else if (m_focus > 0) {
        int p = m_focus - 1;
        // A low surrogate before the caret takes its high half with it, so no half pair stays in
        // the text.
        if (p > 0 && m_text[size_t(p)] >= 0xDC00 && m_text[size_t(p)] <= 0xDFFF) --p;
        m_text.erase(size_t(p), size_t(m_focus - p));
        m_anchor = m_focus = p;
    } else {
        // At the start of the text nothing changes, so no event may be raised.
        return;
    }
    SendOnValueChanged();
    UpdateLabel();
}

void InputField::ForwardSpace() {
    if (readOnly) return;
    if (m_anchor != m_focus) {
        DeleteSelection();
    } else if (m_focus < int(m_text.size())) {
        // The caret stays put; only the end of the erased range grows, by one unit or by two for a
        // surrogate pair.
        int end = m_focus + 1;
        if (end < int(m_text.size()) && m_text[size_t(end)] >= 0xDC00 && m_text[size_t(end)] <= 0xDFFF) ++end;
        m_text.erase(size_t(m_focus), size_t(end - m_focus));
    } else {
        return;
    }
    SendOnValueChanged();
    UpdateLabel();
}

// Returns the character to insert, possibly altered, or 0 to refuse it. Here t is the text and pos
// the index where the character would go. Digits and letters are ASCII only, so accented letters
// are refused by every rule that relies on these tests.
char32_t InputField::Validate(const std::u16string& t, int pos, char32_t c) const {
    auto isDigit = [](char32_t ch) { return ch >= U'0' && ch <= U'9'; };
    auto isLetter = [](char32_t ch) { return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z'); };
    switch (characterValidation) {
    case CharacterValidation::None: return c;
    case CharacterValidation::Integer:
        if (isDigit(c)) return c;
        // A minus is accepted only at the very front, and only if the text does not already start
        // with one.
        if (c == U'-' && pos == 0 && (t.empty() || t[0] != u'-')) return c;
        return 0;
    case CharacterValidation::Decimal:
        if (isDigit(c)) return c;
        if (c == U'-' && pos == 0 && (t.empty() || t[0] != u'-')) return c;
        if (c == U'.' && t.find(u'.') == std::u16string::npos) return c;
        return 0;
    case CharacterValidation::Alphanumeric: return isDigit(c) || isLetter(c) ? c : 0;
    case CharacterValidation::Name:
        if (isLetter(c)) {
            bool wordStart = pos == 0 || t[size_t(pos - 1)] == u' ';
            // ASCII upper and lower case lie 32 apart. Typing "jOHN" gives "John": the first
            // letter is raised and the rest are lowered until a space starts a new word.
            if (wordStart && c >= U'a' && c <= U'z') return c - 32;
            if (!wordStart && c >= U'A' && c <= U'Z') return c + 32;
            return c;
        }
        if (c == U' ' && pos > 0 && t[size_t(pos - 1)] != u' ') return c;
        if (c == U'\'' && t.find(u'\'') == std::u16string::npos) return c;
        return 0;
    case CharacterValidation::EmailAddress:
        if (isDigit(c) || isLetter(c)) return c;
        // The at sign is tested apart from the other symbols because only one may occur.
        if (c == U'@' && t.find(u'@') == std::u16string::npos) return c;
        if (std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.").find(c) != std::u32string_view::npos) return c;
        return 0;
    }
    return c;
}

void InputField::Append(std::string_view input) {
    if (readOnly) return;
    for (size_t i = 0; i < input.size();) {
        size_t n = 1;
        char32_t c = text::DecodeUtf8(input, i, n);
        i += n;
        // Other control characters are dropped. Each remaining character is inserted separately,
        // so pasting "abc" can raise three change events, and a paste that reaches the limit keeps
        // the part that fitted.
        if (c >= U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 10) Append(c);
    }
}

void InputField::Append(char32_t c) {
    if (readOnly) return;
    // A custom validator replaces the built-in rules completely; the two are not chained.
    if (onValidateInput)
        c = onValidateInput(ToUtf8(m_text), m_focus, c);
    else if (characterValidation != CharacterValidation::None)
        c = Validate(m_text, std::min(m_anchor, m_focus), c);
    if (c == 0) return;
    Insert(c);
}

void InputField::Insert(char32_t c) {
    if (readOnly) return;
    std::u16string units;
    AppendCodePoint(units, c);
    bool hadSelection = m_anchor != m_focus;
    // Removing the selection before the limit test makes room for a replacement: with limit 3 and
    // "b" selected in "abc", typing x yields "axc".
    DeleteSelection();
    if (m_characterLimit > 0 && int(m_text.size() + units.size()) > m_characterLimit) {
        // The selection is already deleted even though the character does not fit, so that change
        // still has to be reported. This happens with limit 3 when one unit of "abc" is replaced
        // by a surrogate pair: 2 + 2 exceeds 3.
        if (hadSelection) {
            SendOnValueChanged();
            UpdateLabel();
        }
        return;
    }
    m_text.insert(size_t(m_focus), units);
    m_focus += int(units.size());
    m_anchor = m_focus;
    SendOnValueChanged();
    UpdateLabel();
}

bool InputField::Command(const Event& e) const {
    RuntimePlatform p = Application::platform();
    bool mac = p == RuntimePlatform::OSXEditor || p == RuntimePlatform::OSXPlayer;
    return mac ? e.command() : e.control();
}

// Finish tells OnUpdateSelected to end the edit; this method does not end it itself. Letter
// shortcuts need the command modifier without Shift or Alt, otherwise they break out of the switch
// and are handled as typed characters below.
InputField::EditState InputField::KeyPressed(const Event& e) {
    bool ctrl = Command(e);
    bool shift = e.shift();
    bool ctrlOnly = ctrl && !e.alt() && !shift;
    switch (e.keyCode) {
    case KeyCode::Backspace: Backspace(); return EditState::Continue;
    case KeyCode::Delete: ForwardSpace(); return EditState::Continue;
    case KeyCode::Home: MoveTextStart(shift); return EditState::Continue;
    case KeyCode::End: MoveTextEnd(shift); return EditState::Continue;
    case KeyCode::A:
        if (ctrlOnly) {
            SelectAll();
            return EditState::Continue;
        }
        break;
    case KeyCode::C:
        if (ctrlOnly) {
            GUIUtility::SetSystemCopyBuffer(inputType == InputType::Password ? std::string() : SelectedText());
            return EditState::Continue;
        }
        break;
    case KeyCode::V:
        if (ctrlOnly) {
            Append(GUIUtility::systemCopyBuffer());
            return EditState::Continue;
        }
        break;
    case KeyCode::X:
        if (ctrlOnly) {
            GUIUtility::SetSystemCopyBuffer(inputType == InputType::Password ? std::string() : SelectedText());
            // A read-only field still copies on cut but keeps its text.
            if (m_anchor != m_focus && !readOnly) {
                DeleteSelection();
                SendOnValueChanged();
                UpdateLabel();
            }
            return EditState::Continue;
        }
        break;
    // The command modifier turns arrow steps into word steps.
    case KeyCode::LeftArrow: MoveLeft(shift, ctrl); return EditState::Continue;
    case KeyCode::RightArrow: MoveRight(shift, ctrl); return EditState::Continue;
    // Up and Down jump to the start and end of the whole text, in multi-line fields too.
    case KeyCode::UpArrow: MoveTextStart(shift); return EditState::Continue;
    case KeyCode::DownArrow: MoveTextEnd(shift); return EditState::Continue;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
        // MultiLineSubmit finishes here as well; only MultiLineNewline takes Return as a line
        // break.
        if (m_lineType != LineType::MultiLineNewline) return EditState::Finish;
        Append(U'\n');
        return EditState::Continue;
    // DeactivateInputField reads this flag to bring back the text saved at focus.
    case KeyCode::Escape: m_wasCanceled = true; return EditState::Finish;
    default: break;
    }
    char32_t c = e.character;
    if (c == 0) {
        // A key without a character may belong to an input method composition, whose progress has
        // to show.
        if (!Input::compositionString().empty()) UpdateLabel();
        return EditState::Continue;
    }
    // Single-line fields swallow tabs and line breaks before they can reach Append.
    if (!multiLine() && (c == U'\t' || c == U'\r' || c == U'\n')) return EditState::Continue;
    if (c == U'\r' || c == 3) c = U'\n';
    if (c == U'\t' || c == U'\n' || (c >= U' ' && c != 127)) Append(c);
    return EditState::Continue;
}

std::string InputField::displayText() const {
    std::u16string shown = m_text;
    if (inputType == InputType::Password) {
        std::u16string stars;
        // Low surrogates are skipped so that a pair shows as one asterisk.
        for (size_t i = 0; i < m_text.size(); ++i)
            if (!(m_text[i] >= 0xDC00 && m_text[i] <= 0xDFFF)) AppendCodePoint(stars, asteriskChar);
        shown = std::move(stars);
    }
    const std::string& composition = Input::compositionString();
    // The caret counts units, whereas masked text has one asterisk per code point and can be
    // shorter. Three units holding a pair show two asterisks, so a caret at 3 is held to 2;
    // inserting past the end would throw.
    if (m_focused && !composition.empty()) shown.insert(size_t(std::min(m_focus, int(shown.size()))), ToUnits(composition));
    return ToUtf8(shown);
}

void InputField::UpdateLabel() {
    // Remembering the composition lets LateUpdate notice when it changes without a key event.
    if (World::TryCurrent()) m_shownComposition = Input::compositionString();
    std::string shown = World::TryCurrent() ? displayText() : ToUtf8(m_text);
    if (Text* t = m_textComponent.get()) t->SetText(shown);
    // The test uses the shown string, so the placeholder also hides while a composition is in
    // progress over empty text.
    if (Graphic* p = m_placeholder.get()) p->SetEnabled(shown.empty());
}

// Only files a request, which LateUpdate carries out. A field that already has focus ignores it,
// so its caret and selection survive another click.
void InputField::ActivateInputField() {
    if (!m_textComponent || !IsActive() || !IsInteractable()) return;
    if (m_focused) return;
    m_activateNext = true;
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before any callback runs, so a listener that leads back here returns at once and the
    // end event is not raised twice for one edit.
    m_focused = false;
    // Restoring raises the change event if the text differs, and comes before the end event so
    // that its listeners get the restored text. The cancel flag stays set until the next
    // activation, so they can also query it.
    if (m_wasCanceled) SetTextInternal(ToUtf8(m_original), true);
    m_anchor = m_focus = 0;
    onEndEdit.Invoke(ToUtf8(m_text));
    UpdateLabel();
}

void InputField::LateUpdate() {
    if (m_activateNext) {
        m_activateNext = false;
        m_focused = true;
        m_wasCanceled = false;
        // Taken before any editing, as this is what a cancel returns to.
        m_original = m_text;
        SelectAll();
        UpdateLabel();
        return;
    }
    if (m_focused && Input::compositionString() != m_shownComposition) UpdateLabel();
}

void InputField::OnDisable() {
    // A request still pending would otherwise focus the field at a later LateUpdate.
    m_activateNext = false;
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

// Runs the queued events in order and stops at the one that finishes the edit, leaving later
// events in the queue. The passed event is marked used even when no key arrived.
void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!m_focused) return;
    bool consumed = false;
    Event evt;
    while (Event::PopEvent(evt)) {
        if (evt.type == EventType::KeyDown) {
            consumed = true;
            if (KeyPressed(evt) == EditState::Finish) {
                DeactivateInputField();
                break;
            }
        } else if ((evt.type == EventType::ValidateCommand || evt.type == EventType::ExecuteCommand) && evt.commandName == "SelectAll") {
            SelectAll();
            consumed = true;
        }
    }
    // Caret movement and select-all do not refresh the label themselves, so it is done once here.
    if (consumed) UpdateLabel();
    e.Use();
}

// Maps a screen point to a caret index. Without a text component it gives the end of the text, and
// if the point cannot be projected onto the rectangle the caret stays where it is.
int InputField::IndexAtScreenPoint(glm::vec2 screen, const Camera* cam) const {
    Text* t = m_textComponent.get();
    if (!t) return int(m_text.size());
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(t->rectTransform(), screen, cam, local)) return m_focus;
    TextGenerator& gen = t->cachedTextGenerator();
    float ppu = t->pixelsPerUnit();
    const auto& lines = gen.lines();
    const auto& chars = gen.characters();
    if (lines.empty() || chars.empty()) return 0;
    size_t line = 0;
    // Picks the last line whose top is not below the point. With tops at 50, 30 and 10, a height
    // of 20 selects the second line; a point above them all keeps the first.
    for (size_t i = 0; i < lines.size(); ++i)
        if (local.y * ppu <= lines[i].topY) line = i;
    int start = lines[line].startCharIdx;
    int end = line + 1 < lines.size() ? lines[line + 1].startCharIdx : int(m_text.size());
    for (int i = start; i < end && i < int(chars.size()); ++i) {
        // The nearer side of a character wins: at x 10 with width 8 the middle is 14, so 13 puts
        // the caret before it and 15 moves on.
        float mid = chars[size_t(i)].cursorPos.x + chars[size_t(i)].charWidth * 0.5f;
        if (local.x * ppu < mid) return i;
    }
    return std::min(end, int(m_text.size()));
}

void InputField::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    // Read before selection is changed. The press that first selects the field places no caret,
    // because gaining focus selects all the text.
    bool hadFocus = m_focused;
    Selectable::OnPointerDown(e);
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject(), &e);
    if (hadFocus) {
        m_anchor = m_focus = IndexAtScreenPoint(e.position, e.pressEventCamera());
        UpdateLabel();
    }
}

// Lets a click resume editing in a field that is still selected after its edit was finished.
void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnBeginDrag(PointerEventData&) {}

void InputField::OnDrag(PointerEventData& e) {
    if (!m_focused || e.button != PointerEventData::InputButton::Left) return;
    // Only the focus follows the pointer; the anchor stays where the press put it, and the span
    // between them is the selection.
    m_focus = IndexAtScreenPoint(e.position, e.pressEventCamera());
    UpdateLabel();
}

void InputField::OnEndDrag(PointerEventData&) {}

void InputField::OnSubmit(BaseEventData&) {
    if (!IsActive() || !IsInteractable()) return;
    if (!m_focused) ActivateInputField();
}

void InputField::Deserialize(const nlohmann::json& f) {
    Selectable::Deserialize(f);
    // Stored text is taken as it is, without validation, limit, event or label refresh.
    m_text = ToUnits(f.value("text", std::string()));
    m_characterLimit = std::max(0, f.value("characterLimit", m_characterLimit));
    // Must come before the line type is read, since most content types force a single line and
    // would overwrite the stored value. The bounds 0 to 9 cover Standard to Custom.
    if (auto it = f.find("contentType"); it != f.end() && it->is_number_integer()) SetContentType(ContentType(std::clamp(it->get<int>(), 0, 9)));
    m_lineType = LineType(std::clamp(f.value("lineType", int(m_lineType)), 0, 2));
    readOnly = f.value("readOnly", readOnly);
    if (f.contains("textComponent")) m_textComponent = Ref<Text>(ReferenceField<Text>(f, "textComponent"));
    if (f.contains("placeholder")) m_placeholder = Ref<Graphic>(ReferenceField<Graphic>(f, "placeholder"));
}

// The copy constructor takes both references unchanged, so each has to pass through the map to be
// redirected.
void InputField::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(m_textComponent);
    map.Remap(m_placeholder);
}

}  // namespace engine
