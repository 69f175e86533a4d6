/*
 * Tracks how long clips play without producing sound. Sources and listeners register with the
 * world's AudioWorld when constructed and leave it when destroyed. The Layout hook calls Step with
 * the unscaled frame time, and Step advances the enabled sources unless audio is paused. A
 * source's clip length then decides when it ends or wraps.
 */
#include "engine/audio/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/object_store.h"
#include "engine/log.h"

namespace engine {

// ---- clips ----

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
    AudioClip* clip = New<AudioClip>();
    clip->SetName(std::move(name));
    // At least 1, because the length is divided by it: 22050 samples at 44100 give 0.5 seconds.
    clip->frequency = std::max(1, frequency);
    clip->channels = std::max(1, channels);
    clip->length = float(std::max(0, lengthSamples)) / float(clip->frequency);
    return clip;
}

namespace {
// libsndfile reads from memory through these.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    // Stays within 0 and the size, since Seek clamps it and Read moves it by no more than what is
    // left.
    sf_count_t at = 0;
};
sf_count_t Length(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Any other whence value counts from the end. With 100 bytes and the position at 90, a move of
    // +20 from the current position stops at 100.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : sf_count_t(f->bytes.size());
    f->at = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(f->bytes.size()));
    return f->at;
}
sf_count_t Read(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t n = std::min(count, sf_count_t(f->bytes.size()) - f->at);
    if (n <= 0) return 0;  // an empty file has no buffer to copy from
    std::memcpy(ptr, f->bytes.data() + f->at, size_t(n));
    f->at += n;
    return n;
}
// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->at; }
}  // namespace

bool ReadAudioFile(std::span<const uint8_t> bytes, AudioClip& clip, std::string* error) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    // Opening has already filled info, so no samples are decoded. The clip is changed only after
    // the checks below pass.
    sf_close(sf);
    if (info.samplerate <= 0 || info.channels <= 0) {
        if (error) *error = "no sample rate or channels";
        return false;
    }
    clip.frequency = info.samplerate;
    clip.channels = info.channels;
    // Divides in double, since a float cannot hold every frame count above 2^24 exactly: 72000
    // frames at 48000 give 1.5 seconds.
    clip.length = float(double(info.frames) / double(info.samplerate));
    return true;
}

// ---- the audio world ----

AudioWorld::AudioWorld() {
    World::Current().AddHook(FramePhase::Layout, [this] { Step(World::Current().time().unscaledDeltaTime); });
}

std::vector<AudioListener*> AudioWorld::enabledListeners() const {
    std::vector<AudioListener*> out;
    for (AudioListener* l : m_listeners)
        if (l->isActiveAndEnabled()) out.push_back(l);
    return out;
}

void AudioWorld::Step(float dt) {
    size_t listeners = enabledListeners().size();
    if (listeners > 1 && !m_warned) {
        Log::Warning("There are " + std::to_string(listeners) + " audio listeners in the scene. Please ensure there is always exactly one audio listener in the scene.");
        m_warned = true;
    }
    // Rearms the warning, so it is logged once each time the count rises above one. This runs
    // before the pause check and so works while paused.
    if (listeners <= 1) m_warned = false;
    if (paused) return;
    // Goes over a copy, so a change to m_sources during the loop cannot invalidate the iteration.
    for (AudioSource* s : std::vector<AudioSource*>(m_sources))
        if (s->isActiveAndEnabled() && !s->IsDestroying()) s->Advance(dt);
}

// ---- sources ----

AudioSource::AudioSource() { AudioWorld::Get().Add(this); }

// Copies the settings but not the playing state, time, delay or one-shots, so a copy starts
// silent. A new setting must be added to this list by hand.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o),
      volume(o.volume),
      loop(o.loop),
      mute(o.mute),
      playOnAwake(o.playOnAwake),
      priority(o.priority),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      rolloffMode(o.rolloffMode),
      m_clip(o.m_clip),
      m_pitch(o.m_pitch) {
    AudioWorld::Get().Add(this);
}

AudioSource::~AudioSource() {
    // Looks both up without requiring them; when either is gone there is no list to leave.
    if (World* w = World::TryCurrent())
        if (auto* a = w->FindService<AudioWorld>()) a->Remove(this);
}

void AudioSource::SetClip(AudioClip* c) {
    // Setting the same clip again leaves playback alone; another clip, or null, stops it and drops
    // the one-shots as well.
    if (c != m_clip.get()) Stop();
    m_clip = Ref<AudioClip>(c);
}

// At pitch 0 the time stands still and the source stays playing.
void AudioSource::SetPitch(float p) { m_pitch = std::clamp(p, 0.0f, 3.0f); }

void AudioSource::SetTime(float t) {
    float len = clip() ? clip()->length : 0.0f;
    m_time = std::clamp(t, 0.0f, len);
}

// Rounds down: 1.5 seconds at 44100 is sample 66150.
int AudioSource::timeSamples() const { return clip() ? int(m_time * float(clip()->frequency)) : 0; }
void AudioSource::SetTimeSamples(int s) {
    if (clip()) SetTime(float(s) / float(clip()->frequency));
}

void AudioSource::Play() {
    if (!clip()) {
        Log::Warning("[AudioSource] Play without a clip on " + name());
        return;
    }
    m_playing = true;
    m_paused = false;
    m_time = 0;
    m_delay = 0;
}

void AudioSource::PlayDelayed(float seconds) {
    Play();
    // Set after Play, which resets the delay to 0.
    m_delay = std::max(0.0f, seconds);
}

void AudioSource::Pause() {
    if (m_playing) m_paused = true;
}

void AudioSource::UnPause() { m_paused = false; }

void AudioSource::Stop() {
    m_playing = false;
    m_paused = false;
    m_time = 0;
    m_oneShots.clear();
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    (void)volumeScale;
    if (!c) {
        Log::Warning("[AudioSource] PlayOneShot without a clip on " + name());
        return;
    }
    m_oneShots.push_back({Ref<AudioClip>(c), 0.0f});
}

void AudioSource::OnEnable() {
    // Each call starts the clip from 0 again.
    if (playOnAwake && clip()) Play();
}

void AudioSource::Advance(float dt) {
    float step = dt * m_pitch;
    for (auto& v : m_oneShots) v.time += step;
    // One-shots never loop; a voice goes when its time is up or its clip no longer exists.
    std::erase_if(m_oneShots, [](const Voice& v) { return !v.clip || v.time >= v.clip->length; });
    // The one-shots have moved already, so they run on while the main clip is paused or stopped.
    if (!m_playing || m_paused) return;
    if (m_delay > 0) {
        // The delay runs in real seconds, free of pitch, and the rest of the frame goes to the
        // clip. With delay 0.02, dt 0.05 and pitch 2, the step is 0.03 * 2 = 0.06.
        float used = std::min(m_delay, dt);
        m_delay -= used;
        step = (dt - used) * m_pitch;
    }
    AudioClip* c = clip();
    // The clip may have been destroyed while playing.
    if (!c) {
        Stop();
        return;
    }
    m_time += step;
    if (m_time < c->length) return;
    if (loop && c->length > 0) {
        // Keeps the overshoot so that loops do not drift: with length 2, a time of 2.2 becomes
        // 0.2. A step longer than the clip wraps too. A clip of length 0 takes the other branch,
        // as fmod by 0 gives NaN.
        m_time = std::fmod(m_time, c->length);
    } else {
        m_playing = false;
        m_time = 0;
    }
}

// ---- listener ----

AudioListener::AudioListener() { AudioWorld::Get().Add(this); }
AudioListener::~AudioListener() {
    if (World* w = World::TryCurrent())
        if (auto* a = w->FindService<AudioWorld>()) a->Remove(this);
}
// Volume and pause are stored in AudioWorld, so they hold even when no listener exists.
float AudioListener::volume() { return AudioWorld::Get().volume; }
void AudioListener::SetVolume(float v) { AudioWorld::Get().volume = std::clamp(v, 0.0f, 1.0f); }
bool AudioListener::pause() { return AudioWorld::Get().paused; }
void AudioListener::SetPause(bool paused) { AudioWorld::Get().paused = paused; }

}  // namespace engine
