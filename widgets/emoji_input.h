#pragma once
// Emoji-aware chat input. CaretPosRecorder keeps the caret out of the inside of a tag, records
// it for the scripts, cleans every change through the script "Str.DeleteInvalidChar" and inserts
// tags at the recorded caret. ReInputField removes a tag with one Backspace and accepts only
// characters its font can draw. UICharLimit cuts the text to a script-given length when the edit
// ends. Positions count UTF-16 units.
#include <functional>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/ui/input_field.h"

namespace Widgets {

// Where a caret inside a short tag ("[" and "]" within three units either side) sits: i is the
// offset of the "]" at or after the caret, j the units between the "[" and the caret.
struct TagAroundCaret {
    int i = 0, j = 0;
    int open(int caret) const { return caret - j - 1; }
    int close(int caret) const { return caret + i; }
};
std::optional<TagAroundCaret> NearestEmojiLastIndex(int caret, std::u16string_view text);

}  // namespace Widgets

class CaretPosRecorder : public engine::Behaviour {
public:
    int32_t caretPosition = 0;

    // The input text with the tag at caretPosition (appended at or past the text's end).
    std::string GetEmojiString(const std::string& inputText, const std::string& tag) const;
    void OnInputValueChanged(const std::string& text);

    // The text cleaner: the script "Str.DeleteInvalidChar" unless replaced; nothing keeps the text.
    using Cleaner = std::function<std::optional<std::string>(const std::string&)>;
    static Cleaner& CleanerSource();

    engine::InputField* input() const { return m_input.get(); }
    int32_t textLen() const { return m_textLen; }
    int32_t savedLen() const { return m_savedLen; }

    void Start() override;
    void Update() override;

private:
    engine::InputField* FindInput();
    engine::Ref<engine::InputField> m_input;
    int32_t m_textLen = 0;
    int32_t m_savedLen = 0;
};

class ReInputField : public engine::InputField {
public:
    ReInputField() = default;
    ReInputField(const ReInputField&) = default;

protected:
    EditState KeyPressed(const engine::Event& e) override;

private:
    // Backspace with nothing selected: the tag or character before the caret goes.
    void RemoveBeforeCaret();
    // Up and Down in a multi-line field: to the first character of the neighbour line at or
    // right of the caret's x.
    void MoveLine(bool up, bool shift);
};

class UICharLimit : public engine::Behaviour {
public:
    int32_t CharLimit = 0;

    void SetCharLimit(int32_t limit);
    engine::InputField* input() const { return m_input.get(); }

    void Awake() override;
    void OnEnable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void OnEndEdit(const std::string& text);
    engine::Ref<engine::InputField> m_input;
    bool m_isInit = false;
};
