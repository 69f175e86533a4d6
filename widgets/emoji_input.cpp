#include "widgets/emoji_input.h"

#include <nlohmann/json.hpp>

#include "core/util_call.h"
#include "engine/application.h"
#include "engine/text/utf16.h"
#include "engine/ui/text.h"

namespace Widgets {

std::optional<TagAroundCaret> NearestEmojiLastIndex(int p, std::u16string_view t) {
    const int n = int(t.size());
    if (p < 0 || p > n) return std::nullopt;
    int i = -1, j = -1;
    for (int k = 0; k < 3 && p + k < n; ++k)
        if (t[size_t(p + k)] == u']') {
            i = k;
            break;
        }
    if (i < 0) return std::nullopt;
    for (int k = 0; k < 3 && p - 1 - k >= 0; ++k)
        if (t[size_t(p - 1 - k)] == u'[') {
            j = k;
            break;
        }
    if (j < 0 || (i == 2 && j == 2)) return std::nullopt;
    return TagAroundCaret{i, j};
}

}  // namespace Widgets

using engine::text::Utf16Length;
using engine::text::Utf8ToUtf16;

// ---- CaretPosRecorder ----

CaretPosRecorder::Cleaner& CaretPosRecorder::CleanerSource() {
    static Cleaner cleaner = [](const std::string& text) -> std::optional<std::string> {
        engine::lua::LuaValues results = ClientFramework::CallMethod("Str", "DeleteInvalidChar", text);
        if (results.empty() || !results.front().isString()) return std::nullopt;
        return results.front().AsString();
    };
    return cleaner;
}

engine::InputField* CaretPosRecorder::FindInput() {
    if (!m_input && gameObject()) m_input = engine::Ref<engine::InputField>(gameObject()->GetComponent<engine::InputField>());
    return m_input.get();
}

std::string CaretPosRecorder::GetEmojiString(const std::string& inputText, const std::string& tag) const {
    // A caret past the text (it was recorded for a longer one) appends rather than losing it.
    if (caretPosition < 0 || size_t(caretPosition) >= Utf16Length(inputText)) return inputText + tag;
    size_t at = engine::text::Utf16IndexToByteOffset(inputText, size_t(caretPosition));
    return inputText.substr(0, at) + tag + inputText.substr(at);
}

void CaretPosRecorder::OnInputValueChanged(const std::string& text) {
    engine::InputField* field = FindInput();
    if (!field || !CleanerSource()) return;
    if (std::optional<std::string> clean = CleanerSource()(text)) field->SetText(*clean);
}

void CaretPosRecorder::Start() {
    if (engine::InputField* field = FindInput()) {
        engine::Ref<CaretPosRecorder> self(this);
        field->onValueChanged.AddListener([self](const std::string& text) {
            if (self) self->OnInputValueChanged(text);
        });
    }
}

void CaretPosRecorder::Update() {
    engine::InputField* field = FindInput();
    if (!field) return;
    std::u16string text = Utf8ToUtf16(field->text());
    m_textLen = int32_t(text.size());
    if (m_textLen == 0) caretPosition = m_savedLen = 0;
    if (field->isFocused()) {
        m_savedLen = m_textLen;
        int p = field->caretPosition();
        if (auto tag = Widgets::NearestEmojiLastIndex(p, text)) {
            int to = tag->j < tag->i ? tag->open(p) : tag->close(p) + 1;
            if (to != 0) field->SetCaretPosition(to);
        }
        caretPosition = field->caretPosition();
    }
    if (m_savedLen < m_textLen) {
        caretPosition += m_textLen - m_savedLen;
        field->SetCaretPosition(caretPosition);
        m_savedLen = m_textLen;
    }
}

// ---- ReInputField ----

namespace {

bool TagBody(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void ReInputField::RemoveBeforeCaret() {
    std::u16string t = Utf8ToUtf16(text());
    const int p = caretPosition();
    if (p <= 0 || p > int(t.size())) return;
    int from = p - 1, to = p;
    if (t[size_t(p - 1)] == u']') {
        // A whole tag only when it has the emoji tag's form, otherwise just the bracket: back to
        // any "[" would delete whatever was typed since, and a lone "]" could never go.
        size_t open = t.rfind(u'[', size_t(p - 1));
        if (open != std::u16string::npos && TagBody(std::u16string_view(t).substr(open + 1, size_t(p - 2) - open))) from = int(open);
    } else if (auto tag = Widgets::NearestEmojiLastIndex(p, t)) {
        from = tag->open(p);
        to = tag->close(p) + 1;
    } else if (IsLowSurrogate(t[size_t(from)]) && from > 0) {
        --from;  // the whole character outside the basic plane
    }
    t.erase(size_t(from), size_t(to - from));
    SetTextWithoutNotify(engine::text::Utf16ToUtf8(t));
    SetCaretPosition(from);
    std::string now = text();
    onValueChanged.Invoke(now);
    ForceLabelUpdate();
}

void ReInputField::MoveLine(bool up, bool shift) {
    const int n = int(Utf8ToUtf16(text()).size());
    int p = selectionFocusPosition();
    if (!shift && selectionAnchorPosition() != p)
        p = up ? std::min(p, selectionAnchorPosition()) : std::max(p, selectionAnchorPosition());
    int to = up ? 0 : n;
    engine::Text* label = textComponent();
    if (label) {
        engine::TextGenerator& gen = label->cachedTextGenerator();
        const auto& chars = gen.characters();
        const auto& lines = gen.lines();
        if (p < gen.characterCountVisible() && p < int(chars.size()) && !lines.empty()) {
            int line = 0;
            while (line + 1 < int(lines.size()) && lines[size_t(line + 1)].startCharIdx <= p) ++line;
            const float x = chars[size_t(p)].cursorPos.x;
            const int target = up ? line - 1 : line + 1;
            if (target >= 0 && target < int(lines.size())) {
                int begin = lines[size_t(target)].startCharIdx;
                int end = target + 1 < int(lines.size()) ? lines[size_t(target + 1)].startCharIdx - 1 : n;
                to = end;
                for (int i = begin; i < end && i < int(chars.size()); ++i)
                    if (chars[size_t(i)].cursorPos.x >= x) {
                        to = i;
                        break;
                    }
            }
        }
    }
    if (shift)
        SetSelectionFocusPosition(to);
    else
        SetCaretPosition(to);
}

engine::InputField::EditState ReInputField::KeyPressed(const engine::Event& e) {
    using engine::KeyCode;
    engine::RuntimePlatform platform = engine::Application::platform();
    bool mac = platform == engine::RuntimePlatform::OSXEditor || platform == engine::RuntimePlatform::OSXPlayer;
    bool command = (mac ? e.command() : e.control()) && !e.alt() && !e.shift();
    bool nothingSelected = selectionAnchorPosition() == selectionFocusPosition();
    switch (e.keyCode) {
    case KeyCode::Backspace:
        if (!nothingSelected || readOnly) break;
        RemoveBeforeCaret();
        return EditState::Continue;
    case KeyCode::UpArrow:
    case KeyCode::DownArrow:
        if (!multiLine()) break;
        MoveLine(e.keyCode == KeyCode::UpArrow, e.shift());
        return EditState::Continue;
    case KeyCode::Delete:
    case KeyCode::Home:
    case KeyCode::End:
    case KeyCode::LeftArrow:
    case KeyCode::RightArrow:
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
    case KeyCode::Escape: break;
    case KeyCode::A:
    case KeyCode::C:
    case KeyCode::V:
    case KeyCode::X:
        if (command) break;
        [[fallthrough]];
    default: {
        // A typed character the font cannot draw is dropped; tab and line feed always pass.
        char32_t c = e.character;
        bool control = c == U'\t' || c == U'\n' || c == U'\r' || c == 3;
        engine::Text* label = textComponent();
        engine::Font* font = label ? label->font() : nullptr;
        if (c != 0 && !control && (c == 127 || !font || !font->HasCharacter(c))) return EditState::Continue;
        break;
    }
    }
    return InputField::KeyPressed(e);
}

// ---- UICharLimit ----

void UICharLimit::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    CharLimit = f.value("CharLimit", CharLimit);
}

void UICharLimit::Awake() {
    if (!m_input && gameObject()) m_input = engine::Ref<engine::InputField>(gameObject()->GetComponent<engine::InputField>());
}

void UICharLimit::OnEnable() {
    if (m_isInit || !m_input) return;
    engine::Ref<UICharLimit> self(this);
    m_input->onEndEdit.AddListener([self](const std::string& text) {
        if (self) self->OnEndEdit(text);
    });
    m_isInit = true;
}

void UICharLimit::SetCharLimit(int32_t limit) {
    CharLimit = limit;
    if (m_input && m_input->characterLimit() < limit) m_input->SetCharacterLimit(limit);
}

void UICharLimit::OnEndEdit(const std::string& text) {
    if (CharLimit <= 0 || !m_input || Utf16Length(text) <= size_t(CharLimit)) return;
    m_input->SetText(engine::text::Utf16Substring(text, 0, size_t(CharLimit)));
}
