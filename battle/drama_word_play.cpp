#include "battle/drama_word_play.h"

#include "engine/log.h"
#include "engine/task.h"
#include "engine/text/utf16.h"
#include "engine/world.h"
#include "widgets/text_pic.h"

namespace {

[[maybe_unused]] const bool g_dramaWordPlayType = [] {
    engine::ComponentTypes::Register<DramaWordPlay>("DramaWordPlay");
    return true;
}();

std::vector<std::string> SplitUnits(const std::string& text) {
    std::vector<std::string> pieces;
    pieces.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        size_t size = 1;
        char32_t cp = engine::text::DecodeUtf8(text, pos, size);
        if (cp > 0xFFFF) pieces.emplace_back();
        pieces.emplace_back(text, pos, size);
        pos += size;
    }
    return pieces;
}

}  // namespace

TextPic* DramaWordPlay::Text() { return gameObject()->GetComponent<TextPic>(); }

void DramaWordPlay::PlayDrama(const std::string& text, int32_t newSpeed) {
    if (text.empty()) return;
    m_contentText = text;
    speed = float(newSpeed);
    m_pieces = SplitUnits(text);
    StopTyping();
    m_currentIndex = 0;
    // A finish still pending belongs to the previous line.
    ++m_line;
    m_finishPending = false;
    // Speed 0 types nothing (an endless interval would still act once with the trigger).
    if (speed == 0) return;
    m_typing = mTimeMgr.Wait(0.1f, -1.0f, 1.0f / speed, [this] {
        // A timer stopped inside its action still runs the rest of that frame's actions.
        if (m_typing && !m_typing->IsFinish()) TypeStep();
    });
}

void DramaWordPlay::StopTyping() {
    if (m_typing) m_typing->Stop();
    m_typing.reset();
    mTimeMgr.Clear();
}

void DramaWordPlay::TypeStep() {
    if (size_t(m_currentIndex) >= m_pieces.size()) return;
    if (TextPic* t = Text()) {
        const std::string& piece = m_pieces[size_t(m_currentIndex)];
        if (!piece.empty()) t->SetText(t->text() + piece);
    }
    ++m_currentIndex;
    if (size_t(m_currentIndex) == m_pieces.size()) {
        m_currentIndex = 0;
        StopTyping();
        StartFinish();
    }
}

void DramaWordPlay::ShowAllText() {
    if (m_isShowAll) return;
    if (TextPic* t = Text()) t->SetText(m_contentText);
    m_isShowAll = true;
    m_currentIndex = 0;
    StopTyping();
    StartFinish();
}

void DramaWordPlay::StartFinish() {
    if (m_finishPending) return;
    m_finishPending = true;
    StartCoroutine(FinishTask(m_line));
}

engine::Task DramaWordPlay::FinishTask(uint32_t line) {
    co_await engine::WaitForSeconds(CallFinishedTime);
    if (line != m_line) co_return;
    m_finishPending = false;
    if (!onPlayFinishedLua) co_return;
    // Cleared first: the function may start the next line and show it at once.
    m_isShowAll = false;
    onPlayFinishedLua.Call();
}

void DramaWordPlay::OnDisable() {
    // Deactivation stops the finish task without running it.
    m_finishPending = false;
}

void DramaWordPlay::Update() { mTimeMgr.OnUpdate(engine::Time::deltaTime()); }
