#include "device/device_managers.h"

#include "core/debug_log.h"

void AudioManager::Play(SoundType type, int32_t id) {
    DebugLog::LogWarningFormat("[AudioManager] no sound table loaded; sound {0} of type {1} not played", id,
                               int32_t(type));
}
