// Playing movements: events and their order, the clock, speed, easing, lists, and what
// happens with names, indices and frames that are not there.

#include "studio/armature/ArmatureTestSupport.h"

#include <cmath>

namespace studio::test {
namespace {

// Reads the x in the bone's tween data. The lookup is not checked, so an armature passed in must
// have a bone "b".
float boneX(Armature* armature) { return armature->getBone("b")->getTweenData()->x; }

TEST_F(ArmatureTest, MovementAndFrameEventsArriveInOrderOnTheirFrames) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    EventLog log;
    log.listen(crane->getAnimation());
    // The step number has to be 0 before play(), because play() itself raises the frame 0 event
    // and START. They are logged at once, not on the first step.
    log.step = 0;
    crane->getAnimation()->play("swing");
    // log.step doubles as the loop counter, so an event is stamped with the step that delivered
    // it. The range ends at 41 to include the first event of the third pass.
    for (log.step = 1; log.step <= 41; ++log.step) {
        step(crane, 1);
    }
    // Played time is 19/20 of the steps: "clang" (frame 10) is passed at step 11, the pass
    // ends at step 20, and the next pass starts over at frame 0.
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "0: frame tip begin 0", "0: START swing", "11: frame arm clang 10",
                              "20: LOOP_COMPLETE swing", "21: frame tip begin 0", "31: frame arm clang 10",
                              "40: LOOP_COMPLETE swing", "41: frame tip begin 0"}));
}

TEST_F(ArmatureTest, AMovementThatDoesNotLoopStartsAfterItsBlendInAndCompletes) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    EventLog log;
    log.listen(crane->getAnimation());
    crane->getAnimation()->play("rest");
    // "rest" blends in for 10 steps, raises START when the blend ends, then plays its own 10
    // frames. The last ten iterations run after completion, so a second COMPLETE would show up in
    // the log.
    for (log.step = 1; log.step <= 30; ++log.step) {
        step(crane, 1);
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"10: START rest", "20: COMPLETE rest"}));
    EXPECT_TRUE(crane->getAnimation()->isComplete());
    EXPECT_FALSE(crane->getAnimation()->isPlaying());
}

TEST_F(ArmatureTest, AMovementListPlaysItsEntriesInTurn) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    EventLog log;
    crane->getAnimation()->setMovementEventCallFunc([&log](Armature*, MovementEventType type, const std::string& name) {
        // Loop ends are dropped first, because the expression below writes every type other than
        // START as "COMPLETE".
        if (type != MovementEventType::LOOP_COMPLETE) {
            log.note((type == MovementEventType::START ? "START " : "COMPLETE ") + name);
        }
    });
    // The same index twice: the second entry must start again, blend-in included, although its
    // movement is the one that just ended. Each entry takes 20 steps, 10 to blend and 10 to play.
    crane->getAnimation()->playWithIndexes({1, 1}, -1, false);
    for (log.step = 1; log.step <= 45; ++log.step) {
        step(crane, 1);
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"10: START rest", "20: COMPLETE rest", "30: START rest",
                                                    "40: COMPLETE rest"}));
}

TEST_F(ArmatureTest, ACallbackThatStartsAMovementDoesNotDisturbTheDelivery) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    EventLog log;
    log.listen(crane->getAnimation());
    ArmatureAnimation* animation = crane->getAnimation();
    // "begin" and START swing are raised in the same step; the first starts "rest".
    animation->setFrameEventCallFunc([&log, animation](Bone* bone, const std::string& name, int origin, int) {
        log.note("frame " + bone->getName() + " " + name + " " + std::to_string(origin));
        // Without this condition a frame event arriving while "rest" is current would start "rest"
        // again. After the call the current movement is already "rest", yet the START of "swing"
        // raised in the same step must still be delivered, and before the START of "rest".
        if (animation->getCurrentMovementID() == "swing") {
            animation->play("rest");
        }
    });
    animation->play("swing");
    // Ten steps of blend-in, ten of playing and five to spare. log.step is left alone in this
    // test, so the entries carry no step number.
    step(crane, 25);
    EXPECT_EQ(log.events, (std::vector<std::string>{"frame tip begin 0", "START swing", "START rest", "COMPLETE rest"}));
    EXPECT_EQ(animation->getCurrentMovementID(), "rest");
}

TEST_F(ArmatureTest, AMovementWithoutDurationCompletesAtOnceAndOnlyCompletes) {
    writeCraneSheet("one");
    loadExport("one/One.json",
               oneBoneExport("One", movementOfB("still", 0, 0, true, R"({"fi": 0, "x": 5})")));
    Armature* armature = Armature::create("One");
    ASSERT_NE(armature, nullptr);
    EventLog log;
    log.listen(armature->getAnimation());
    armature->getAnimation()->play("still");
    step(armature, 5);
    // The movement is marked as looping, but with no frames there is no pass to begin or repeat:
    // neither START nor LOOP_COMPLETE may appear. The pose of its single key frame is applied all
    // the same.
    EXPECT_EQ(log.events, (std::vector<std::string>{"COMPLETE still"}));
    EXPECT_FLOAT_EQ(boneX(armature), 5);
}

// The bone's x trails the frame counter slightly: a pass of 100 frames plays 99 frames of time, so
// at current frame 90 x is 99 * 0.9 = 89.1, not 90.
class ClockTest : public ArmatureTest {
protected:
    // One bone moving x from 0 to 100 over frames 0 to 100.
    Armature* createRamp(const std::string& extra = "") {
        // The extra text is put into the movement's JSON as it stands, so it has to bring its own
        // leading comma, as in , "sc": 0.5.
        loadExport("ramp/Ramp.json", oneBoneExport("Ramp", movementOfB("ramp", 100, 0, true,
                                                                      R"({"fi": 0, "x": 0}, {"fi": 100, "x": 100})",
                                                                      extra)));
        Armature* armature = Armature::create("Ramp");
        EXPECT_NE(armature, nullptr);
        // A function that returns a value cannot use ASSERT_NE, so the failed expectation above
        // does not leave it. This check prevents a null dereference, and the callers assert on the
        // result.
        if (armature != nullptr) {
            armature->getAnimation()->play("ramp");
        }
        return armature;
    }
};

TEST_F(ClockTest, AStallOfMoreThanASecondIsDroppedNotCaughtUp) {
    Armature* armature = createRamp();
    ASSERT_NE(armature, nullptr);
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(boneX(armature), 0);
    // The same 1.5 seconds in two parts, each below the one-second limit, count in full: 1.5 * 60
    // = 90 frames.
    armature->update(0.75f);
    armature->update(0.75f);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 90, 1e-3f);
    EXPECT_NEAR(boneX(armature), 99 * 0.9f, 1e-3f);
}

TEST_F(ClockTest, SpeedScaleAndMovementScaleMultiply) {
    Armature* armature = createRamp(R"(, "sc": 0.5)");
    ASSERT_NE(armature, nullptr);
    step(armature, 10);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 5, 1e-4f);
    armature->getAnimation()->setSpeedScale(2);
    step(armature, 10);
    // Movement scale 0.5 times speed scale 2 is 1, so ten steps add ten frames to the five already
    // played. If the speed scale replaced the movement's, the result would be 25.
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 15, 1e-4f);
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTween()->getProcessScale(), 1);
}

TEST_F(ClockTest, PauseHoldsThePoseAndResumeGoesOn) {
    Armature* armature = createRamp();
    ASSERT_NE(armature, nullptr);
    step(armature, 10);
    armature->getAnimation()->pause();
    // These ten steps must be neither played nor made up later: after resuming, x reaches 19.8,
    // the place of step 20, not the 29.7 of step 30.
    step(armature, 10);
    EXPECT_NEAR(boneX(armature), 9.9f, 1e-3f);
    armature->getAnimation()->resume();
    step(armature, 10);
    EXPECT_NEAR(boneX(armature), 19.8f, 1e-3f);
}

TEST_F(ArmatureTest, AHoldingKeyFrameLeavesThePoseUntilTheNextKeyFrame) {
    loadExport("hold/Hold.json",
               oneBoneExport("Hold", movementOfB("hold", 20, 0, true,
                                                 R"({"fi": 0, "x": 0, "twE": 10000}, {"fi": 10, "x": 100},
                                                    {"fi": 20, "x": 100})")));
    Armature* armature = Armature::create("Hold");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("hold");
    // A value that no key frame holds. If the holding key frame wrote its pose on each step, the
    // -7 would be replaced by 0.
    armature->getBone("b")->getTweenData()->x = -7;
    step(armature, 5);
    EXPECT_FLOAT_EQ(boneX(armature), -7);
    // Twelve steps play 12 * 19/20 = 11.4 frames, past the key frame at 10. From there both
    // neighbouring key frames have x 100.
    step(armature, 7);
    EXPECT_FLOAT_EQ(boneX(armature), 100);
}

// One curve to check: the label also becomes the test's name, and frame0 is the JSON of the first
// key frame, which carries the easing keys.
struct EasingCase {
    const char* label;
    const char* frame0;
    float expectedX;
};

class EasingTest : public ArmatureTest, public ::testing::WithParamInterface<EasingCase> {};

// Five steps of a 10-frame pass play 4.5 frames: 0.45 of the way from 0 to 100.
TEST_P(EasingTest, EasesBetweenKeyFrames) {
    const EasingCase& easing = GetParam();
    loadExport("ease/Ease.json",
               oneBoneExport("Ease", movementOfB("ease", 10, 0, true,
                                                 std::string(easing.frame0) + R"(, {"fi": 10, "x": 100})")));
    Armature* armature = Armature::create("Ease");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("ease");
    step(armature, 5);
    EXPECT_NEAR(boneX(armature), easing.expectedX, 1e-3f);
}

// The expected values at 0.45 of the way are 45 for linear and 100 * 0.45 * 0.45 = 20.25 for
// quadratic. The eight-parameter curve gives 100 * (3 * 0.45 * 0.45 * 0.55 + 0.45 * 0.45 * 0.45) =
// 42.525.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingTest,
    ::testing::Values(EasingCase{"linear", R"({"fi": 0, "x": 0})", 45},
                      EasingCase{"quadratic in", R"({"fi": 0, "x": 0, "twE": 4})", 100 * 0.45f * 0.45f},
                      // A custom curve needs eight parameters; with fewer it is linear.
                      EasingCase{"custom with two parameters", R"({"fi": 0, "x": 0, "twE": -1, "twEP": [0.5, 0.1]})",
                                 45},
                      EasingCase{"custom without parameters", R"({"fi": 0, "x": 0, "twE": -1})", 45},
                      // With all eight: the ease-in Bezier (0, 0, 1, 1) over its x values.
                      EasingCase{"custom with eight parameters",
                                 R"({"fi": 0, "x": 0, "twE": -1, "twEP": [0, 0, 0, 0, 1, 1, 1, 1]})",
                                 100 * (3 * 0.45f * 0.55f * 0.55f * 0 + 3 * 0.45f * 0.45f * 0.55f + 0.45f * 0.45f * 0.45f)}),
    [](const ::testing::TestParamInfo<EasingCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, and the
        // names must differ within the suite. "quadratic in" becomes "quadratic_in".
        std::string name = info.param.label;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for negative values other than EOF,
            // and plain char may be signed.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST_F(ArmatureTest, UnknownMovementsAndIndicesAreLoggedAndChangeNothing) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    ArmatureAnimation* animation = crane->getAnimation();
    animation->play("swing");
    step(crane, 3);
    // Taken after three steps, so it is not 0: a call that restarted the movement would be noticed
    // as well as one that switched it.
    const float frame = animation->getCurrentFrame();

    struct Call {
        const char* label;
        std::function<void()> call;
        const char* logged;
    };
    // A list is refused as a whole: "rest" in front of "fly" must not start. "swing" has 20
    // frames, so 20 is the first frame number that is out of range.
    const std::vector<Call> calls = {
        {"a name", [animation] { animation->play("fly"); }, "has no movement named \"fly\""},
        {"an index past the end", [animation] { animation->playWithIndex(2); }, "has no movement at index 2"},
        {"a negative index", [animation] { animation->playByIndex(-1); }, "has no movement at index -1"},
        {"a list with one unknown name", [animation] { animation->playWithNames({"rest", "fly"}); },
         "has no movement named \"fly\""},
        {"a list with one bad index", [animation] { animation->playWithIndexes({0, 9}); }, "at index 9"},
        {"a frame past the end", [animation] { animation->gotoAndPlay(20); }, "outside the movement"},
        {"a negative frame", [animation] { animation->gotoAndPause(-1); }, "outside the movement"},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.label);
        // The message goes to standard output. The capture is ended before the expectations run,
        // so that their own output is not swallowed.
        testing::internal::CaptureStdout();
        call.call();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(call.logged), std::string::npos) << output;
        EXPECT_EQ(animation->getCurrentMovementID(), "swing");
        EXPECT_FLOAT_EQ(animation->getCurrentFrame(), frame);
        // The refused gotoAndPause must not leave the animation paused either.
        EXPECT_FALSE(animation->isPause());
    }
}

TEST_F(ArmatureTest, AOneFrameMovementGoesToItsFrameWithoutDividingByZero) {
    loadExport("one/One.json", oneBoneExport("One", movementOfB("blink", 1, 0, true, R"({"fi": 0, "x": 5})")));
    Armature* armature = Armature::create("One");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("blink");
    // A pass of n frames plays n - 1 frames of time, which is zero for this movement. Going to a
    // frame and stepping on must both cope with that.
    armature->getAnimation()->gotoAndPlay(0);
    step(armature, 3);
    EXPECT_FALSE(std::isnan(armature->getAnimation()->getCurrentPercent()));
    EXPECT_FALSE(std::isnan(armature->getBone("b")->getTween()->getCurrentPercent()));
    EXPECT_FLOAT_EQ(boneX(armature), 5);
}

TEST_F(ArmatureTest, AKeyFramesDisplayIndexPastTheListHidesTheBone) {
    loadExport("hide/Hide.json",
               oneBoneExport("Hide", movementOfB("hide", 10, 0, true,
                                                 R"({"fi": 0, "dI": 0}, {"fi": 5, "dI": 3}, {"fi": 10, "dI": 0})")));
    Armature* armature = Armature::create("Hide");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("hide");
    Bone* bone = armature->getBone("b");
    EXPECT_NE(bone->getDisplayRenderNode(), nullptr);
    // Seven steps play 6.3 frames, past the key frame at 5 that asks for display 3. The index then
    // reads -1, not the 3 that was asked for.
    step(armature, 7);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(bone->getDisplayManager()->getDecorativeDisplayByIndex(3), nullptr);
    // The pass ends at step 10 and the next one starts over, so after 12 steps the key frame at 0
    // applies again and the image returns.
    step(armature, 5);
    EXPECT_NE(bone->getDisplayRenderNode(), nullptr);
}

}  // namespace
}  // namespace studio::test
