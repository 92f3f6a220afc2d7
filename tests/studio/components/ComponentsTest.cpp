// The studio components: attributes, audio, the controller with its input, read from JSON
// and binary descriptions.

#include "audio/AudioTestSupport.h"
#include "kumo/audio/AudioEngine.h"
#include "kumo/audio/ios/AudioEngine.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/platform/host/AudioSession.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/ObjectFactory.h"
#include "kumo/studio/components/ComAttribute.h"
#include "kumo/studio/components/ComAudio.h"
#include "kumo/studio/components/ComController.h"
#include "kumo/studio/components/ComponentDescription.h"
#include "studio/armature/ArmatureTestSupport.h"
#include "studio/support/KsbWriter.h"

#include <memory>

namespace studio::test {
namespace {

// A description in either form: the JSON document, or the same document as a binary tree.
class Description {
public:
    explicit Description(const std::string& json, bool binary = false) {
        if (!binary) {
            _document.Parse(json.c_str());
            _record.json = &_document;
            return;
        }
        _bytes = writeKsbFromJson(json);
        EXPECT_TRUE(_loader.readBinaryBuffer(_bytes.data(), _bytes.size()));
        _record.binaryNode = _loader.getRootNode();
        _record.binaryLoader = &_loader;
    }
    void* get() { return &_record; }

private:
    rapidjson::Document _document;
    std::vector<unsigned char> _bytes;
    KsbLoader _loader;
    ComponentDescription _record;
};

class ComponentTest : public ArmatureTest {};

TEST_F(ComponentTest, TheRegistryMakesEachComponentByName) {
    for (const char* name : {"ComAttribute", "ComAudio", "ComController"}) {
        kumo::Ref* made = kumo::ObjectFactory::getInstance()->createObject(name);
        EXPECT_NE(dynamic_cast<kumo::Component*>(made), nullptr) << name;
    }
    EXPECT_EQ(ComAttribute::create()->getName(), "KMComAttribute");
    EXPECT_EQ(ComAudio::create()->getName(), "KMComAudio");
    EXPECT_EQ(ComController::create()->getName(), "KMComController");
}

TEST_F(ComponentTest, AttributesAreReadFromTheFileTheDescriptionNames) {
    writeResource("attrs.json", R"({"hp": 3})");
    writeResource("broken.json", R"({"hp": )");
    const std::string good =
        R"({"__type": "ComAttribute", "classname": "ComAttribute", "name": "stats",
            "fileData": {"path": "attrs.json", "plistFile": "", "resourceType": 0}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "JSON");
        Description description(good, binary);
        ComAttribute* attribute = ComAttribute::create();
        ASSERT_TRUE(attribute->serialize(description.get()));
        EXPECT_EQ(attribute->getName(), "stats");
        EXPECT_EQ(attribute->getDocument()["hp"].GetInt(), 3);
    }
    struct Row {
        const char* label;
        std::string json;
    };
    const std::vector<Row> refused = {
        {"a file that does not parse",
         R"({"classname": "ComAttribute", "fileData": {"path": "broken.json", "resourceType": 0}})"},
        {"a file from a sheet", R"({"classname": "ComAttribute", "fileData": {"path": "attrs.json", "resourceType": 1}})"},
        {"no path", R"({"classname": "ComAttribute", "fileData": {"resourceType": 0}})"},
        {"no file data", R"({"classname": "ComAttribute"})"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.label);
        Description description(row.json);
        EXPECT_FALSE(ComAttribute::create()->serialize(description.get()));
    }
    EXPECT_FALSE(ComAttribute::create()->serialize(nullptr));
    ComponentDescription empty;
    EXPECT_FALSE(ComAttribute::create()->serialize(&empty));
}

class AudioComponentTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        audiotest::setDeviceAvailable(true);
        host::AudioSession::shared().reset();
        audiotest::Tone tone;
        tone.channels = 2;
        ASSERT_TRUE(audiotest::writeTone(resource("music.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        ASSERT_TRUE(audiotest::writeTone(resource("tap.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    }
    void TearDown() override {
        ::AudioEngine::end();
        host::AudioSession::shared().reset();
        ComponentTest::TearDown();
    }
    KumoSound::AudioEngine* audio() const { return KumoSound::AudioEngine::getInstance(); }
};

TEST_F(AudioComponentTest, ReadingADescriptionStartsNoMusicEnteringItsNodeDoes) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "JSON");
        Description description(R"({"__type": "ComAudio", "classname": "KMBackgroundAudio", "name": "bgm",
                                    "x": 0, "fileData": {"path": "music.ogg", "plistFile": "", "resourceType": 0},
                                    "loop": 1})",
                                binary);
        ComAudio* music = ComAudio::create();
        ASSERT_TRUE(music->serialize(description.get()));
        EXPECT_EQ(music->getName(), "bgm");
        EXPECT_TRUE(music->isLoop());
        EXPECT_EQ(music->getFile(), resource("music.ogg"));
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());

        kumo::Node* node = kumo::Node::create();
        ASSERT_TRUE(node->addComponent(music));
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
        node->removeComponent("bgm");
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    }
}

TEST_F(AudioComponentTest, EffectsArePreloadedAndOtherDescriptionsRefused) {
    Description effect(R"({"classname": "KMComAudio", "fileData": {"path": "tap.wav", "resourceType": 0}, "loop": 1})");
    ComAudio* tap = ComAudio::create();
    ASSERT_TRUE(tap->serialize(effect.get()));
    EXPECT_EQ(tap->getName(), "KMComAudio");
    EXPECT_FALSE(tap->isLoop());
    EXPECT_FALSE(tap->isBackgroundMusic());

    for (const char* json : {R"({"classname": "KMBackgroundAudio", "fileData": {"path": "", "resourceType": 0}})",
                             R"({"classname": "KMOther", "fileData": {"path": "tap.wav", "resourceType": 0}})",
                             R"({"classname": "KMComAudio", "fileData": {"path": "tap.wav", "resourceType": 1}})"}) {
        SCOPED_TRACE(json);
        Description description(json);
        ComAudio* refused = ComAudio::create();
        EXPECT_FALSE(refused->serialize(description.get()));
        kumo::Node::create()->addComponent(refused);
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    }
}

// A controller that counts its updates and its keys.
class CountingController : public ComController {
public:
    static CountingController* create() {
        auto* controller = new CountingController();
        controller->init();
        controller->setName("counter");
        controller->autorelease();
        return controller;
    }
    void update(float) override { ++updates; }
    void onKeyPressed(kumo::EventKeyboard::KeyCode, kumo::Event*) override { ++keys; }

    int updates = 0;
    int keys = 0;
};

TEST_F(ComponentTest, AControllerHasItsNodeUpdatedEveryFrame) {
    kumo::Scene* scene = kumo::Scene::create();
    kumo::Node* node = kumo::Node::create();
    scene->addChild(node);
    CountingController* controller = CountingController::create();
    ASSERT_TRUE(node->addComponent(controller));
    kumo::Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    EXPECT_GE(controller->updates, 3);
    EXPECT_TRUE(controller->isEnabled());
}

TEST_F(ComponentTest, InputListenersFollowTheSwitchesModeAndPriority) {
    CountingController* controller = CountingController::create();
    EXPECT_EQ(controller->getTouchMode(), kumo::Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_EQ(controller->getTouchPriority(), -1);

    // While off, a mode is only stored.
    controller->setTouchMode(kumo::Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    controller->setTouchEnabled(true);
    kumo::EventListener* first = controller->getTouchListener();
    EXPECT_NE(dynamic_cast<kumo::EventListenerTouchOneByOne*>(first), nullptr);
    // While on, a new mode replaces the listener.
    controller->setTouchMode(kumo::Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_NE(dynamic_cast<kumo::EventListenerTouchAllAtOnce*>(controller->getTouchListener()), nullptr);
    controller->setTouchPriority(-5);
    EXPECT_NE(controller->getTouchListener(), nullptr);
    controller->setTouchEnabled(false);
    EXPECT_EQ(controller->getTouchListener(), nullptr);

    // Without a view the dispatcher waits to be switched on.
    kumo::EventDispatcher* dispatcher = kumo::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    controller->setKeypadEnabled(true);
    kumo::EventKeyboard key(kumo::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(controller->keys, 1);
    controller->setKeypadEnabled(false);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(controller->keys, 1);

    controller->setAccelerometerEnabled(true);
    EXPECT_NE(controller->getAccelerometerListener(), nullptr);
    controller->setAccelerometerEnabled(false);
    EXPECT_EQ(controller->getAccelerometerListener(), nullptr);
}

}  // namespace
}  // namespace studio::test
