#pragma once
// A one- or multi-line text entry. Positions (caret, selection anchor and focus, the character
// limit) count UTF-16 units. Selecting the field focuses it (all text selected); while focused
// it takes the frame's keyboard events in its update-selected step: characters are appended
// through validation, Backspace/Delete remove, arrows, Home and End move (Shift extends), the
// command modifier (Command on macOS, Control elsewhere) with A, C, V, X selects all, copies,
// pastes and cuts through the clipboard, Return ends the edit of single-line fields, Escape
// cancels it. The input method's composition string shows at the caret until it is committed.
// The value-changed event is raised only when the text really changed.
#include <functional>
#include <string>

#include "engine/ui/keyboard_event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IPointerClickHandler,
                   public ISubmitHandler {
public:
    enum class ContentType { Standard = 0, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin, Custom };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    enum class CharacterValidation { None = 0, Integer, Decimal, Alphanumeric, Name, EmailAddress };
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
    enum class EditState { Continue, Finish };

    InputField() = default;
    InputField(const InputField& other);

    std::string text() const;
    void SetText(std::string_view text) { SetTextInternal(text, true); }
    void SetTextWithoutNotify(std::string_view text) { SetTextInternal(text, false); }
    Text* textComponent() const;
    void SetTextComponent(Text* t);
    Graphic* placeholder() const { return m_placeholder.get(); }
    void SetPlaceholder(Graphic* g);
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int n);
    ContentType contentType() const { return m_contentType; }
    void SetContentType(ContentType t);
    LineType lineType() const { return m_lineType; }
    void SetLineType(LineType t) { m_lineType = t; }
    bool multiLine() const { return m_lineType != LineType::SingleLine; }
    CharacterValidation characterValidation = CharacterValidation::None;
    InputType inputType = InputType::Standard;
    bool readOnly = false;
    char32_t asteriskChar = U'*';

    int caretPosition() const { return m_focus; }
    void SetCaretPosition(int p);
    int selectionAnchorPosition() const { return m_anchor; }
    void SetSelectionAnchorPosition(int p);
    int selectionFocusPosition() const { return m_focus; }
    void SetSelectionFocusPosition(int p);
    bool isFocused() const { return m_focused; }
    bool wasCanceled() const { return m_wasCanceled; }

    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;
    // Returns the character to insert (0: nothing) for the text, the index and the character.
    std::function<char32_t(const std::string& text, int index, char32_t c)> onValidateInput;

    void ActivateInputField();
    void DeactivateInputField();
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    // Appends through validation and the character limit, replacing the selection.
    void Append(std::string_view input);
    void Append(char32_t c);
    void ProcessEvent(const Event& e) { KeyPressed(e); }
    void ForceLabelUpdate() { UpdateLabel(); }
    // The text shown: the text (or asterisks) with the composition string at the caret.
    std::string displayText() const;

    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void LateUpdate() override;

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    virtual EditState KeyPressed(const Event& e);
    virtual char32_t Validate(const std::u16string& text, int pos, char32_t c) const;
    void UpdateLabel();
    void OnDisable() override;

private:
    void SetTextInternal(std::string_view text, bool notify);
    void Insert(char32_t c);
    void DeleteSelection();
    void Backspace();
    void ForwardSpace();
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    std::string SelectedText() const;
    void SendOnValueChanged();
    int ClampPos(int p) const { return std::clamp(p, 0, int(m_text.size())); }
    int IndexAtScreenPoint(glm::vec2 screen, const Camera* cam) const;
    bool Command(const Event& e) const;

    std::u16string m_text;
    std::u16string m_original;
    Ref<Text> m_textComponent;
    Ref<Graphic> m_placeholder;
    int m_characterLimit = 0;
    ContentType m_contentType = ContentType::Standard;
    LineType m_lineType = LineType::SingleLine;
    int m_anchor = 0, m_focus = 0;
    bool m_focused = false;
    bool m_activateNext = false;
    bool m_wasCanceled = false;
    std::string m_shownComposition;
};

}  // namespace engine
