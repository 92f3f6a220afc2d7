/*
 * Checks the wrapper between the engine's video player and the host's movie player: sources become
 * content URLs, playback states become numbered events, and failures become error texts. Most
 * steps go through the wrapper, but some set a state on the host's player directly, which the
 * wrapper observes and passes on to the recording delegate. A player exists only once a URL is
 * set, and a later URL brings a new player that must take over the settings made before.
 */
#include "kumo/platform/ios/UIVideoViewWrapperIos.h"

#include "PlatformFixture.h"

#include "kumo/platform/host/MoviePlayer.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/ios/KMView.h"
#include "platform/host/ScratchDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

using host::MoviePlayer;

// Events and errors are kept apart, so a test can show that a failure came as an error and not as
// an event as well.
class RecordingVideoPlayer : public UIVideoViewWrapperDelegate {
public:
    void handlePlaybackEvent(int event) override { events.push_back(event); }
    void handlePlaybackError(const std::string& reason) override { errors.push_back(reason); }
    std::vector<int> events;
    std::vector<std::string> errors;
};

class UIVideoViewWrapperIosTest : public test::PlatformFixture {
protected:
    void SetUp() override {
        test::PlatformFixture::SetUp();
        // Set before any URL, since the file names in the tests are looked up under this root.
        host::Paths::setResourceRoot(resources.path());
        wrapper = UIVideoViewWrapperIos::create(&videoPlayer);
        wrapper->retain();
    }
    void TearDown() override {
        // The wrapper was given the address of videoPlayer, a member of the fixture, so it is let
        // go while that member still lives.
        wrapper->release();
        // The base fixture does not reset the paths, so without this the next test would look in a
        // scratch directory that is gone.
        host::Paths::reset();
        test::PlatformFixture::TearDown();
    }

    hosttest::ScratchDirectory resources;
    RecordingVideoPlayer videoPlayer;
    UIVideoViewWrapperIos* wrapper = nullptr;
};

TEST_F(UIVideoViewWrapperIosTest, AMovieThatCannotPlayIsReportedAsAnError) {
    // The file has to exist for its name to turn into a full path; its content is what makes the
    // playing fail.
    hosttest::writeText(resources / "intro.mp4", "not really a movie");
    wrapper->setURL(UIVideoViewWrapperIos::SOURCE_FILE, "intro.mp4");
    ASSERT_NE(wrapper->moviePlayer(), nullptr);
    EXPECT_EQ(wrapper->moviePlayer()->contentURL(), resources / "intro.mp4");
    EXPECT_EQ(wrapper->moviePlayer()->movieSourceType(), MoviePlayer::SourceType::File);
    testing::internal::CaptureStdout();
    wrapper->play();
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_EQ(videoPlayer.errors.size(), 1u);
    EXPECT_THAT(videoPlayer.errors[0], testing::HasSubstr("no video decoder"));
    EXPECT_THAT(logged, testing::HasSubstr("no video decoder"));
    EXPECT_TRUE(videoPlayer.events.empty());

    wrapper->setURL(UIVideoViewWrapperIos::SOURCE_FILE, "missing.mp4");  // not in the bundle: used as it is
    EXPECT_EQ(wrapper->moviePlayer()->contentURL(), "missing.mp4");
    testing::internal::CaptureStdout();
    wrapper->play();
    // The text is not needed, but the capture must be ended: GoogleTest allows one capture of
    // stdout at a time.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(videoPlayer.errors.size(), 2u);
    EXPECT_THAT(videoPlayer.errors[1], testing::HasSubstr("no movie file"));
}

TEST_F(UIVideoViewWrapperIosTest, PlaybackStatesBecomeEventsAndResumeOnlyLeavesAPause) {
    wrapper->setURL(UIVideoViewWrapperIos::SOURCE_URL, "https://example.invalid/movie.m3u8");
    MoviePlayer* player = wrapper->moviePlayer();
    EXPECT_EQ(player->movieSourceType(), MoviePlayer::SourceType::Streaming);
    // Set on the player itself, not through the wrapper, so the event arrives by way of the
    // wrapper's observation.
    player->setPlaybackState(MoviePlayer::PlaybackState::Playing);
    wrapper->pause();
    player->setPlaybackState(MoviePlayer::PlaybackState::SeekingForward);  // sends nothing
    player->setPlaybackState(MoviePlayer::PlaybackState::Playing);
    wrapper->stop();
    // Playing is 0, paused 1 and stopped 2. The seek between the pause and the second 0 leaves no
    // entry.
    EXPECT_EQ(videoPlayer.events, (std::vector<int>{0, 1, 0, 2}));

    videoPlayer.events.clear();
    wrapper->resume();  // stopped: nothing
    player->setPlaybackState(MoviePlayer::PlaybackState::Playing);
    wrapper->resume();  // playing: nothing
    // The single 0 comes from the state set by hand; a resume that acted on the stopped player
    // would have added another before it.
    EXPECT_EQ(videoPlayer.events, (std::vector<int>{0}));

    // The end of a movie reports completion unless the player stopped first.
    wrapper->videoFinished(MoviePlayer::FinishReason::PlaybackEnded, "");
    wrapper->stop();
    wrapper->videoFinished(MoviePlayer::FinishReason::PlaybackEnded, "");
    // The first end gives 3 and the stop gives 2. The second end comes after the stop and adds
    // nothing, or the list would close with another 3.
    EXPECT_EQ(videoPlayer.events, (std::vector<int>{0, 3, 2}));
}

TEST_F(UIVideoViewWrapperIosTest, ASecondURLReplacesThePlayerAndItsObservation) {
    wrapper->setURL(UIVideoViewWrapperIos::SOURCE_URL, "https://example.invalid/a");
    wrapper->setKeepRatioEnabled(true);
    wrapper->setFrame(10, 20, 300, 200);
    KMView* firstView = wrapper->playerView();
    // Held by the test so that it can still be examined once the wrapper has replaced it.
    firstView->retain();
    wrapper->setURL(UIVideoViewWrapperIos::SOURCE_URL, "https://example.invalid/b");
    EXPECT_EQ(firstView->superview(), nullptr);
    firstView->release();
    // The ratio and the frame were set on the first player's view and are not set again, so the
    // wrapper has to carry them over.
    EXPECT_EQ(wrapper->moviePlayer()->scalingMode(), MoviePlayer::ScalingMode::AspectFit);
    EXPECT_FALSE(wrapper->moviePlayer()->allowsAirPlay());
    EXPECT_EQ(wrapper->moviePlayer()->controlStyle(), MoviePlayer::ControlStyle::Embedded);
    // One observer on the new player: the wrapper registers once per player, so a state change is
    // not reported twice.
    EXPECT_EQ(wrapper->moviePlayer()->observerCount(), 1u);
    EXPECT_EQ(wrapper->playerView()->frame().origin.x, 10);
    EXPECT_EQ(wrapper->playerView()->frame().size.height, 200);
    wrapper->setVisible(true);  // the flag is the view's hidden flag
    EXPECT_TRUE(wrapper->playerView()->isHidden());
    wrapper->seekTo(12.5f);
    // 12.5 is exact both as a float and as a double, so the conversion loses nothing.
    EXPECT_DOUBLE_EQ(wrapper->moviePlayer()->currentPlaybackTime(), 12.5);
    wrapper->setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper->isFullScreenEnabled());
}

// No URL has been set, so there is no player: the calls must return without touching one, and the
// getter answers false.
TEST_F(UIVideoViewWrapperIosTest, WithoutAPlayerTheControlsDoNothing) {
    wrapper->play();
    wrapper->pause();
    wrapper->resume();
    wrapper->stop();
    wrapper->seekTo(1);
    wrapper->setVisible(false);
    EXPECT_FALSE(wrapper->isFullScreenEnabled());
    EXPECT_EQ(wrapper->moviePlayer(), nullptr);
    EXPECT_TRUE(videoPlayer.events.empty());
}

}  // namespace
}  // namespace kumo
