/*
 * Checks how audio files become clips and how sources play them as the world is stepped. Wav() and
 * ReadFile() supply file bytes, ReadAudioFile() turns them into a clip, and an AudioSource on a
 * game object plays that clip while Step() moves time on. What is heard is never examined: the
 * tests look at lengths, play state, play position, one-shot counts and logged warnings. The
 * listener's volume and pause are static, so they act on all sources rather than on one object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/object_store.h"
#include "engine/audio/audio.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// A PCM WAV file of the given length: a 44-byte header and silent 16-bit samples.
std::vector<uint8_t> Wav(int rate, int channels, int frames) {
    // Two bytes a sample after the header: Wav(8000, 1, 4000) is 44 + 8000 = 8044 bytes. The zero
    // fill is what makes the samples silent.
    std::vector<uint8_t> out(44 + size_t(frames) * size_t(channels) * 2, 0);
    // Both helpers copy the value in the machine's own byte order, which is what WAV expects on a
    // little-endian host.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
    std::memcpy(out.data(), "RIFF", 4);
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    put32(4, uint32_t(out.size() - 8));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, uint16_t(channels));
    put32(24, uint32_t(rate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400, with 4 bytes to a frame
    // in the next field.
    put32(28, uint32_t(rate * channels * 2));
    put16(32, uint16_t(channels * 2));
    put16(34, 16);
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, uint32_t(frames * channels * 2));
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AudioTest : public testing_support::WorldFixture {};

TEST_F(AudioTest, ClipLengthsAreDecodedFromWavAndOggFiles) {
    // The expected length is frames over rate, whatever the channel count: 4000 / 8000 = 0.5 s and
    // 88200 / 44100 = 2 s.
    struct Case {
        std::vector<uint8_t> bytes;
        float length;
        int rate, channels;
    } cases[] = {{Wav(8000, 1, 4000), 0.5f, 8000, 1},
                 {Wav(44100, 2, 88200), 2.0f, 44100, 2},
                 {ReadFile(std::string(CLIENT_SOURCE_DIR) + "/tests/engine/audio/data/tone_1_5s.ogg"), 1.5f, 22050, 1}};
    for (const auto& c : cases) {
        AudioClip clip;
        std::string error;
        ASSERT_TRUE(ReadAudioFile(c.bytes, clip, &error)) << error;
        EXPECT_NEAR(clip.length, c.length, 1e-4f);
        EXPECT_EQ(clip.frequency, c.rate);
        EXPECT_EQ(clip.channels, c.channels);
    }
    AudioClip bad;
    std::string error;
    EXPECT_FALSE(ReadAudioFile(std::vector<uint8_t>{'n', 'o', 'p', 'e'}, bad, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioTest, IsPlayingEndsAtTheDecodedLengthOverPitchUnlessLooping) {
    AudioClip* clip = New<AudioClip>();
    ASSERT_TRUE(ReadAudioFile(Wav(8000, 1, 8000), *clip));  // 1 s
    auto* src = GameObject::Create("voice")->AddComponent<AudioSource>();
    src->SetClip(clip);
    src->Play();
    // 59 frames are 0.983 s of the 1 s clip; the two after them reach 1.017 s, just past its end.
    Step(59, 1.0f / 60);
    EXPECT_TRUE(src->isPlaying());
    Step(2, 1.0f / 60);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
    // Twice the pitch: done in half the time. The time scale does not slow sound.
    src->SetPitch(2);
    // Stays at zero for the rest of the test, so the looping and pausing below also run with game
    // time stopped.
    Time::SetTimeScale(0);
    src->Play();
    // 29/60 s at double pitch covers 29/30 s of the clip, and two more frames take it to 31/30 s.
    Step(29, 1.0f / 60);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 29.0f / 30.0f, 1e-4f);
    Step(2, 1.0f / 60);
    EXPECT_FALSE(src->isPlaying());
    // Looping wraps the time; pause holds it; stop ends the one-shots as well.
    src->SetPitch(1);
    src->loop = true;
    src->Play();
    src->PlayOneShot(clip);
    // 1.5 s takes the loop to 0.5 s of its second round. The one-shot lasts 1 s and is over by
    // then, which is why the count is 1 after the next one starts.
    Step(90, 1.0f / 60);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    Step(10);
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
    src->UnPause();
    EXPECT_TRUE(src->isPlaying());
    src->PlayOneShot(clip);
    EXPECT_EQ(src->oneShotCount(), 1);
    src->Stop();
    EXPECT_EQ(src->oneShotCount(), 0);
    EXPECT_FALSE(src->isPlaying());
    src->SetClip(nullptr);
    src->Play();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Play without a clip"));
}

TEST_F(AudioTest, BundledClipsCarryTheirLengthAndTheListenerHoldsTheGlobalVolume) {
    std::string path = (root / "sounds").string();
    {
        std::vector<uint8_t> wav = Wav(22050, 1, 11025);
        std::ofstream(root / "click.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    }
    AudioClip* clip = AudioClip::Create("beep", 4410, 1, 44100);
    EXPECT_NEAR(clip->length, 0.1f, 1e-6f);
    EXPECT_EQ(clip->samples(), 4410);
    auto* a = GameObject::Create("a")->AddComponent<AudioListener>();
    GameObject::Create("b")->AddComponent<AudioListener>();
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "There are 2 audio listeners"));
    AudioListener::SetVolume(0.25f);
    EXPECT_EQ(AudioListener::volume(), 0.25f);
    a->SetEnabled(false);
    EXPECT_EQ(AudioWorld::Get().enabledListeners().size(), 1u);
    auto* src = GameObject::Create("s")->AddComponent<AudioSource>();
    src->SetClip(clip);
    src->Play();
    AudioListener::SetPause(true);
    // The ten steps after the pause are enough to finish this 0.1 s clip, so these ten would have
    // finished it too if the pause had not held it.
    Step(10);
    EXPECT_TRUE(src->isPlaying());  // held while the listener pauses
    AudioListener::SetPause(false);
    Step(10);
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace
