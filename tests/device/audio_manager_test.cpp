// The audio manager over the packaged sound table and clips: play counts, loops, music starts,
// fades and ducking, the channel volumes, the one listener, voices and click sounds.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/device/device_fixture.h"

namespace {

// Frame length in seconds; the time tolerances below allow for a few such frames.
constexpr float kDt = 0.01f;

// Drives the audio manager frame by frame, since loading, fades and play counts advance only as
// frames are stepped.
class AudioTest : public testing_support::DeviceFixture {
protected:
    // Steps until the condition holds; false after seconds of frames.
    bool StepUntil(const std::function<bool()>& cond, float seconds = 3.0f) {
        for (float t = 0; t < seconds; t += kDt) {
            if (cond()) return true;
            Step(1, kDt);
        }
        // One last look, because the final step may have met the condition after the check in the
        // loop.
        return cond();
    }
    // Half a frame is added before the cast, which truncates: a quotient just below 60 would
    // otherwise lose a whole frame.
    void StepSeconds(float seconds) { Step(int(seconds / kDt + 0.5f), kDt); }
    bool MusicPlays(AudioManager* audio, int32_t id) {
        // Info comes back empty when no music is current, so it is tested before the current
        // source is used.
        auto* info = audio->Info(audio->CurrentBGM());
        return info && info->Id == id && audio->CurrentBGM()->isPlaying();
    }
};

TEST_F(AudioTest, APlayCountPlaysThatOftenWithAGapThenReturnsTheSource) {
    AudioManager* audio = AddAudio(0.8f);
    engine::AudioSource* source = audio->Play(SoundType::SE, 300);
    ASSERT_TRUE(source);
    // The effects volume of 0.8 is multiplied by the sound's own 0.5.
    EXPECT_FLOAT_EQ(source->volume, 0.8f * 0.5f);
    std::vector<float> starts;
    bool was = false;
    float t = 0;
    for (; t < 2.0f && audio->ActiveCount() > 0; t += kDt) {
        // A start is a change from silent to playing between two frames. The state is read before
        // stepping, so the first start is recorded at time 0.
        if (source->isPlaying() && !was) starts.push_back(t);
        was = source->isPlaying();
        Step(1, kDt);
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[1] - starts[0], 0.35f, 0.02f);  // 0.2 s of clip, 0.15 s of silence
    EXPECT_NEAR(starts[2] - starts[1], 0.35f, 0.02f);
    // Three rounds of 0.35 s make 1.05 s, so the gap also follows the last play before the source
    // is returned.
    EXPECT_NEAR(t, 1.05f, 0.03f);
    EXPECT_EQ(audio->PooledCount(), 1u);
    // The pooled source serves the next request.
    EXPECT_EQ(audio->Play(SoundType::SE, 201), source);
}

TEST_F(AudioTest, NoPlayCountLoopsUntilStopped) {
    AudioManager* audio = AddAudio();
    engine::AudioSource* source = audio->Play(SoundType::SE, 301);
    // Far longer than a counted sound would last, so only looping can keep the source playing.
    StepSeconds(3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop);
    audio->Stop(source);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio->ActiveCount(), 0u);
}

TEST_F(AudioTest, MusicFadesInAndTheSameMusicIsNotRestarted) {
    AudioManager* audio = AddAudio(1.0f, 0.5f);
    audio->Play(SoundType::BGM, 6);
    ASSERT_TRUE(StepUntil([&] { return MusicPlays(audio, 6); }));
    engine::AudioSource* music = audio->CurrentBGM();
    // Music starts near silence and rises for about a second: half way it lies between the bounds,
    // and after 1.1 s it has reached 0.8 * 0.5 = 0.4.
    EXPECT_LT(music->volume, 0.05f);
    StepSeconds(0.5f);
    EXPECT_GT(music->volume, 0.05f);
    EXPECT_LT(music->volume, 0.4f);
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(music->volume, 0.8f * 0.5f);

    const float played = music->time();
    // Asking for the current music again must leave its source and position alone; a restart would
    // bring the time back below the value noted here.
    audio->Play(SoundType::BGM, 6);
    Step(5, kDt);
    EXPECT_EQ(audio->CurrentBGM(), music);
    EXPECT_GT(music->time(), played);
    EXPECT_EQ(audio->ActiveCount(), 1u);

    audio->Play(SoundType::BGM, 7);
    // The old music stops with the request, before the new one has loaded, so there may be silent
    // frames between them.
    EXPECT_FALSE(music->isPlaying());  // stopped at once
    ASSERT_TRUE(StepUntil([&] { return MusicPlays(audio, 7); }));
    EXPECT_LT(audio->CurrentBGM()->volume, 0.05f);
    StepSeconds(1.05f);
    EXPECT_FLOAT_EQ(audio->CurrentBGM()->volume, 0.5f);
}

TEST_F(AudioTest, AnOlderMusicRequestArrivingLateDoesNotReplaceTheNewer) {
    AudioManager* audio = AddAudio();
    auto* bundles = AssetBundleModule::GetInst();
    // Opening this bundle beforehand lets the second request finish first, so the older one
    // arrives when it is no longer wanted.
    bundles->LoadAssetBundleAsync("music_town", "", LoadedABType::RESIDENT, nullptr);
    StepUntilIdle();
    audio->Play(SoundType::BGM, 6);  // its bundle still has to be opened
    audio->Play(SoundType::BGM, 7);
    StepSeconds(1.0f);
    EXPECT_TRUE(MusicPlays(audio, 7));
    EXPECT_EQ(audio->ActiveCount(), 1u);
    // The late bundle is either gone or holds no root reference, so the dropped request has not
    // kept it loaded.
    EXPECT_FALSE(Loaded("music_login") && Loaded("music_login")->m_iRootReferenceCount > 0);
}

TEST_F(AudioTest, MusicRequestedBeforeStopBGMDoesNotStartAfterIt) {
    AudioManager* audio = AddAudio();
    audio->Play(SoundType::BGM, 6);
    // No frame has run since the request, so the stop has to cancel music that is still pending,
    // not just music that plays. Its source must also end up in the pool.
    audio->StopBGM();
    StepSeconds(1.0f);
    EXPECT_FALSE(audio->CurrentBGM());
    EXPECT_EQ(audio->ActiveCount(), 0u);
    EXPECT_EQ(audio->PooledCount(), 1u);
}

TEST_F(AudioTest, DuckingHoldsUntilItsTimeAfterTheLastDuckingSound) {
    AudioManager* audio = AddAudio();
    audio->Play(SoundType::BGM, 6);
    ASSERT_TRUE(StepUntil([&] { return MusicPlays(audio, 6); }));
    // The starting fade has to be over first, or the full level of 0.8 could not be told from a
    // fade in progress.
    StepSeconds(1.1f);
    engine::AudioSource* music = audio->CurrentBGM();
    ASSERT_FLOAT_EQ(music->volume, 0.8f);
    // Ducking halves the music from 0.8 to 0.4 and holds it for 2 s. The second sound comes 1 s
    // after the first and restarts the hold, so at 2.9 s the music is still low, though the first
    // hold would have ended at 2 s. Release starts 2 s after the second sound and takes 0.5 s.
    audio->Play(SoundType::SE, 400);
    StepSeconds(0.4f);  // fade-out time 0.3 s
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    StepSeconds(0.6f);
    audio->Play(SoundType::SE, 400);
    StepSeconds(1.9f);  // 2 s after the second sound it still holds
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    StepSeconds(0.2f);
    EXPECT_GT(music->volume, 0.4f);
    StepSeconds(0.5f);  // fade-in time 0.5 s
    EXPECT_FLOAT_EQ(music->volume, 0.8f);
}

TEST_F(AudioTest, FadeWithoutMusicOrWithoutFadeTimeFinishesAtOnce) {
    AudioManager* audio = AddAudio();
    int finished = 0;
    // With no music there is nothing to fade, yet the callback still runs within the call, so code
    // waiting for it is not left hanging.
    audio->FadeBGMTo(0.5f, true, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    audio->Play(SoundType::BGM, 7);  // no fade times
    ASSERT_TRUE(StepUntil([&] { return MusicPlays(audio, 7); }));
    // Lets the starting fade finish, so that the 0.25 below comes from the call alone. No frame is
    // stepped between that call and the checks.
    StepSeconds(1.1f);
    audio->FadeBGMTo(0.25f, false, [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    EXPECT_FLOAT_EQ(audio->CurrentBGM()->volume, 0.25f);
}

TEST_F(AudioTest, SkillVolumeIsTakenAtTheStartAndScaledByTheEffectsVolume) {
    AudioManager* audio = AddAudio(0.8f);
    audio->SkillVolume = 0.5f;
    auto* clip = engine::AudioClip::Create("skill", 44100, 1, 44100);
    engine::AudioSource* source = audio->Play(SoundType::Skill, clip, glm::vec3(1, 2, 3), false, nullptr);
    ASSERT_TRUE(source);
    // 0.8 * 0.5: the effects volume times the skill volume at the moment of the start.
    EXPECT_FLOAT_EQ(source->volume, 0.4f);
    EXPECT_EQ(source->transform()->position(), glm::vec3(1, 2, 3));
    audio->SkillVolume = 1.0f;
    EXPECT_FLOAT_EQ(source->volume, 0.4f);
    // The effects volume reaches sounds already playing, and the stored skill factor of 0.5 stays:
    // 1.0 * 0.5 is 0.5. The later change of SkillVolume to 1.0 has no part in it.
    audio->SetSEVolume(1.0f);
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    // A request by id on the skill channel has no clip: nothing plays, the source goes back.
    EXPECT_FALSE(audio->Play(SoundType::Skill, 500));
    // The one active source is the skill sound started above.
    EXPECT_EQ(audio->ActiveCount(), 1u);
}

TEST_F(AudioTest, RequestsBeforeInitGiveNothingAndUnknownIdsWarn) {
    // Added directly, so that the manager exists while Init has not yet run.
    auto* audio = AppFacade::Instance().AddManager<AudioManager>(ManagerName::AudioMgr);
    EXPECT_FALSE(audio->Play(SoundType::SE, 201));
    // An early request is dropped without a log line, unlike an unknown id after Init, which is
    // reported.
    EXPECT_TRUE(log.Lines().empty());
    audio->Init();
    EXPECT_FALSE(audio->Play(SoundType::SE, 999));
    EXPECT_TRUE(HasLine("Can't play audio for id=999"));
    audio->Play(SoundType::SE, 301);
    // Ends what is playing and also closes the manager to new requests, even for ids that played
    // before.
    audio->Clear();
    EXPECT_EQ(audio->ActiveCount(), 0u);
    EXPECT_FALSE(audio->Play(SoundType::SE, 201));
}

TEST_F(AudioTest, PlacedSoundsAreThreeDimensional) {
    AudioManager* audio = AddAudio();
    engine::AudioSource* source = audio->Play(SoundType::SE, 301, glm::vec3(4, 0, 0), 25.0f);
    EXPECT_EQ(source->spatialBlend, 1.0f);
    EXPECT_EQ(source->maxDistance, 25.0f);
    EXPECT_EQ(source->rolloffMode, engine::AudioRolloffMode::Linear);
    // Frees the source for reuse. Since pooled sources serve later requests, the sound played next
    // must not inherit the 3D blend or the position.
    audio->Stop(source);
    source = audio->Play(SoundType::SE, 201);
    EXPECT_EQ(source->spatialBlend, 0.0f);
    EXPECT_EQ(source->transform()->localPosition(), glm::vec3(0));
}

TEST_F(AudioTest, ASceneListenerIsSilencedInItsFirstFrame) {
    AddAudio();
    // The scene brings two listeners, one on the main camera and one elsewhere, and both must give
    // way to the manager's own.
    engine::SceneManager::Register("Stage", [](engine::Scene&) {
        auto* cam = engine::GameObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        cam->AddComponent<engine::AudioListener>();
        engine::GameObject::Create("Hut")->AddComponent<engine::AudioListener>();
    });
    engine::SceneManager::LoadScene("Stage");
    Step();
    auto enabled = engine::AudioWorld::Get().enabledListeners();
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0], AudioManager::Listener());

    // The flag decides who may move the listener: while it is set, the plain setter has no effect
    // and only the camera module's setter counts.
    AudioManager::CameraModuleMode = true;
    AudioManager::SetAudioListenerPos(glm::vec3(5, 0, 0));
    AudioManager::SetAudioListenerPosCameraModule(glm::vec3(1, 0, 0));
    EXPECT_EQ(AudioManager::Listener()->transform()->position(), glm::vec3(1, 0, 0));
    // The flag is static, so leaving it set would carry over into later tests.
    AudioManager::CameraModuleMode = false;
    AudioManager::SetAudioListenerPos(glm::vec3(5, 0, 0));
    EXPECT_EQ(AudioManager::Listener()->transform()->position(), glm::vec3(5, 0, 0));
}

TEST_F(AudioTest, VoicesAreIndexedByTheirSuffix) {
    AudioManager* audio = AddAudio();
    auto* model = engine::GameObject::Create("Model")->AddComponent<AudioCtrl>();
    auto* idle = engine::AudioClip::Create("VO_X_IDLE_01", 44100, 1, 44100);
    auto* skill = engine::AudioClip::Create("vo_x_skill_02", 44100, 1, 44100);
    auto* stray = engine::AudioClip::Create("vo_y_die", 44100, 1, 44100);
    // The clips have to be assigned before InitAudio, which builds the index that GetClip uses.
    model->Clips = {idle, skill, stray};
    model->InitAudio();
    // Letter case does not matter: IDLE_01 in upper case and skill_02 in lower case are both
    // found, as Idle1 and Skill2.
    EXPECT_EQ(model->GetClip(VoiceType::Idle1, false), idle);
    EXPECT_EQ(model->GetClip(VoiceType::Skill2, false), skill);
    // The die clip starts with vo_y where the others start with vo_x. It is not indexed, so the
    // voice gives no source and a log line names it.
    EXPECT_FALSE(model->Play(VoiceType::Die));
    EXPECT_TRUE(HasLine("找不到声音内容：Die"));
    engine::AudioSource* voice = model->Play(VoiceType::Skill2);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->clip(), skill);
    // Voices play on the skill channel, so the volume rules of skill sounds apply to them.
    EXPECT_EQ(audio->Info(voice)->Type, SoundType::Skill);
}

TEST_F(AudioTest, AClickSoundOnAButtonOrToggle) {
    AudioManager* audio = AddAudio();
    auto* buttonObject = engine::GameObject::Create("Button");
    buttonObject->AddComponent<engine::RectTransform>();
    auto* button = buttonObject->AddComponent<engine::Button>();
    // Sound 301 loops, so it is still active when the sources are counted.
    buttonObject->AddComponent<PlaySoundID>()->soundID = 301;
    auto* toggleObject = engine::GameObject::Create("Toggle");
    toggleObject->AddComponent<engine::RectTransform>();
    auto* toggle = toggleObject->AddComponent<engine::Toggle>();
    // The id keeps its default here, and the toggle is still expected to start a sound.
    toggleObject->AddComponent<PlaySoundID>();
    // A frame passes before the events are invoked, so the new components can get going first.
    Step();
    button->onClick.Invoke();
    EXPECT_EQ(audio->ActiveCount(), 1u);
    // Switching the toggle off makes a sound too, not only switching it on.
    toggle->onValueChanged.Invoke(false);
    EXPECT_EQ(audio->ActiveCount(), 2u);
}

}  // namespace
