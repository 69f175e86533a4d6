#pragma once
// Typewriter text: appends the characters of a line to the object's TextPic one at a time at
// `speed` characters per second, shows the whole line on ShowAllText, and calls
// onPlayFinishedLua CallFinishedTime seconds after the line is complete. Characters are counted
// in 16-bit text units, as the scripts count them: a character of two units takes two steps and
// appears whole on the second.
#include <cstdint>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/lua/refs.h"
#include "engine/object.h"
#include "engine/task.h"

class TextPic;

class DramaWordPlay : public engine::Behaviour {
public:
    float speed = 1;
    engine::lua::LuaFunction onPlayFinishedLua;
    float CallFinishedTime = 0.5f;

    // Starts typing the line (appended to what the text shows); an empty text does nothing.
    void PlayDrama(const std::string& text, int32_t speed);
    void ShowAllText();

    bool isShowAll() const { return m_isShowAll; }
    bool finishPending() const { return m_finishPending; }
    bool typing() const { return m_typing != nullptr; }
    int32_t currentIndex() const { return m_currentIndex; }
    const std::string& contentText() const { return m_contentText; }

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override { onPlayFinishedLua.reset(); }

private:
    void TypeStep();
    void StopTyping();
    // One finish per line: a finish already pending is not started again.
    void StartFinish();
    engine::Task FinishTask(uint32_t line);
    TextPic* Text();

    GameBase::TimerMgr mTimeMgr;
    GameBase::TimerMgr::TimerPtr m_typing;
    int32_t m_currentIndex = 0;
    std::string m_contentText;
    // One piece per 16-bit unit: the character's bytes, empty for the first unit of a pair.
    std::vector<std::string> m_pieces;
    bool m_isShowAll = false;
    bool m_finishPending = false;
    uint32_t m_line = 0;  // counts PlayDrama calls, so a finish of an older line does nothing
};
