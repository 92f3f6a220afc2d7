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
#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/tilemaps/TMXTiledMap.h"
#include "kumo/ui/Widget.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/ObjectFactory.h"
#include "kumo/studio/components/ComAttribute.h"
#include "kumo/studio/components/ComAudio.h"
#include "kumo/studio/components/ComController.h"
#include "kumo/studio/components/ComRender.h"
#include "kumo/studio/components/ComponentDescription.h"
#include "scene/particles/ParticleTestSupport.h"
#include "studio/armature/ArmatureTestSupport.h"
#include "studio/support/KsbWriter.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace studio::test {
namespace {

// A description in either form: the JSON document, or the same document as a binary tree.
class Description {
public:
    // The record handed out by get() points into this object's own members, so a Description has
    // to stay alive, at the same address, for as long as a component reads from it. One form is
    // filled in per object: JSON sets the document pointer, binary sets the root node together
    // with the loader that owns the tree.
    explicit Description(const std::string& json, bool binary = false) {
        if (!binary) {
            _document.Parse(json.c_str());
            _record.json = &_document;
            return;
        }
        _bytes = writeKsbFromJson(json);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor. A failed read is reported and construction carries on.
        EXPECT_TRUE(_loader.readBinaryBuffer(_bytes.data(), _bytes.size()));
        _record.binaryNode = _loader.getRootNode();
        _record.binaryLoader = &_loader;
    }
    // Components take their description as an untyped pointer, so the compiler cannot check what
    // is passed. It has to be the address of a ComponentDescription, not of the document or the
    // loader.
    void* get() { return &_record; }

private:
    rapidjson::Document _document;
    // Declared before the loader that reads from it, so the buffer is destroyed after the loader.
    std::vector<unsigned char> _bytes;
    KsbLoader _loader;
    ComponentDescription _record;
};

class ComponentTest : public ArmatureTest {};

// The name a class is registered under is not the name its instances carry: "ComAudio" makes the
// class, while a new component is called "KMComAudio". An unknown name that gives null fails the
// cast check without a crash, as dynamic_cast passes null through.
TEST_F(ComponentTest, TheRegistryMakesEachComponentByName) {
    for (const char* name : {"ComAttribute", "ComAudio", "ComController", "ComRender"}) {
        kumo::Ref* made = kumo::ObjectFactory::getInstance()->createObject(name);
        EXPECT_NE(dynamic_cast<kumo::Component*>(made), nullptr) << name;
    }
    EXPECT_EQ(ComAttribute::create()->getName(), "KMComAttribute");
    EXPECT_EQ(ComAudio::create()->getName(), "KMComAudio");
    EXPECT_EQ(ComController::create()->getName(), "KMComController");
    EXPECT_EQ(ComRender::create()->getName(), "KMComRender");
}

TEST_F(ComponentTest, AttributesAreReadFromTheFileTheDescriptionNames) {
    writeResource("attrs.json", R"({"hp": 3})");
    writeResource("broken.json", R"({"hp": )");
    // The attributes do not stand in the description itself. It names a second file, attrs.json,
    // and the value 3 for "hp" checked below can come from there alone.
    const std::string good =
        R"({"__type": "ComAttribute", "classname": "ComAttribute", "name": "stats",
            "fileData": {"path": "attrs.json", "plistFile": "", "resourceType": 0}})";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "JSON");
        Description description(good, binary);
        ComAttribute* attribute = ComAttribute::create();
        // Fatal on purpose: looking up "hp" in a document that was not filled would trip
        // rapidjson's own assertion.
        ASSERT_TRUE(attribute->serialize(description.get()));
        EXPECT_EQ(attribute->getName(), "stats");
        EXPECT_EQ(attribute->getDocument()["hp"].GetInt(), 3);
    }
    struct Row {
        const char* label;
        std::string json;
    };
    // Each row breaks one condition that the accepted description meets. The sheet row names
    // attrs.json, which exists and parses, so its refusal comes from resource type 1 and not from
    // the file. These rows are tried in the JSON form.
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
    // A record with neither form filled in is refused just like a null pointer.
    ComponentDescription empty;
    EXPECT_FALSE(ComAttribute::create()->serialize(&empty));
}

class AudioComponentTest : public ComponentTest {
protected:
    // Both files hold the same two-channel tone, one as Vorbis for music and one as 16-bit PCM for
    // the effect. A fatal failure here makes the framework skip the test body, so no test runs
    // without its sound files.
    void SetUp() override {
        ComponentTest::SetUp();
        audiotest::setDeviceAvailable(true);
        host::AudioSession::shared().reset();
        audiotest::Tone tone;
        tone.channels = 2;
        ASSERT_TRUE(audiotest::writeTone(resource("music.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        ASSERT_TRUE(audiotest::writeTone(resource("tap.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    }
    // Undoes SetUp in reverse: the engine ends first, then the session is reset, and the base
    // fixture cleans up last.
    void TearDown() override {
        ::AudioEngine::end();
        host::AudioSession::shared().reset();
        ComponentTest::TearDown();
    }
    // Two classes are called AudioEngine. TearDown ends the global one, while the tests ask this
    // one in KumoSound about the music, so the qualifiers matter.
    KumoSound::AudioEngine* audio() const { return KumoSound::AudioEngine::getInstance(); }
};

// Follows one component through its life: serialize stores name, loop flag and file, addComponent
// starts the music, removeComponent stops it. The node is never put into a scene, so being
// attached is enough to start playing. The stop at the end of the first pass also lets the second
// pass begin in silence.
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
        // The file is kept as the full path in the resource folder, not as the relative
        // "music.ogg" of the description.
        EXPECT_EQ(music->getFile(), resource("music.ogg"));
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());

        kumo::Node* node = kumo::Node::create();
        ASSERT_TRUE(node->addComponent(music));
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
        // Components are removed by name, here the one serialize took from the description.
        node->removeComponent("bgm");
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    }
}

TEST_F(AudioComponentTest, EffectsArePreloadedAndOtherDescriptionsRefused) {
    Description effect(R"({"classname": "KMComAudio", "fileData": {"path": "tap.wav", "resourceType": 0}, "loop": 1})");
    ComAudio* tap = ComAudio::create();
    ASSERT_TRUE(tap->serialize(effect.get()));
    // The description gives no name, and the component answers to "KMComAudio", which is both the
    // class in the description and the name create() gives.
    EXPECT_EQ(tap->getName(), "KMComAudio");
    // The description says loop 1, yet an effect does not take it over. The background music in
    // the test above does.
    EXPECT_FALSE(tap->isLoop());
    EXPECT_FALSE(tap->isBackgroundMusic());

    for (const char* json : {R"({"classname": "KMBackgroundAudio", "fileData": {"path": "", "resourceType": 0}})",
                             R"({"classname": "KMOther", "fileData": {"path": "tap.wav", "resourceType": 0}})",
                             R"({"classname": "KMComAudio", "fileData": {"path": "tap.wav", "resourceType": 1}})"}) {
        SCOPED_TRACE(json);
        Description description(json);
        ComAudio* refused = ComAudio::create();
        EXPECT_FALSE(refused->serialize(description.get()));
        // Even a refused component can be attached to a node, and doing so must not start any
        // music.
        kumo::Node::create()->addComponent(refused);
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    }
}

// A controller that counts its updates and its keys.
class CountingController : public ComController {
public:
    // The inherited create() would make a plain ComController, so the subclass needs its own.
    // After autorelease the caller holds no reference of its own: whoever wants to keep the
    // controller must retain it, as a node does on addComponent.
    static CountingController* create() {
        auto* controller = new CountingController();
        controller->init();
        controller->setName("counter");
        controller->autorelease();
        return controller;
    }
    // Replaces the inherited update without calling it, so a frame does nothing here but count.
    void update(float) override { ++updates; }
    void onKeyPressed(kumo::EventKeyboard::KeyCode, kumo::Event*) override { ++keys; }

    int updates = 0;
    int keys = 0;
};

// The test never schedules the node itself, so the updates have to come from attaching the
// controller to a node in the running scene.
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
    // Five ticks must bring at least three updates, which leaves up to two frames, such as those
    // in which the scene starts, without one.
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
    // Not retained, and good for the check of its kind below at most: the next change of mode
    // replaces the listener.
    kumo::EventListener* first = controller->getTouchListener();
    EXPECT_NE(dynamic_cast<kumo::EventListenerTouchOneByOne*>(first), nullptr);
    // While on, a new mode replaces the listener.
    controller->setTouchMode(kumo::Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_NE(dynamic_cast<kumo::EventListenerTouchAllAtOnce*>(controller->getTouchListener()), nullptr);
    // A new priority while touch is on must still leave a listener in place. Whether it is the
    // same object is not checked.
    controller->setTouchPriority(-5);
    EXPECT_NE(controller->getTouchListener(), nullptr);
    controller->setTouchEnabled(false);
    EXPECT_EQ(controller->getTouchListener(), nullptr);

    // Without a view the dispatcher waits to be switched on.
    kumo::EventDispatcher* dispatcher = kumo::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    controller->setKeypadEnabled(true);
    // The second argument marks the key as pressed, which is what leads to onKeyPressed and so to
    // the count.
    kumo::EventKeyboard key(kumo::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(controller->keys, 1);
    controller->setKeypadEnabled(false);
    // The same event once more: the count staying at 1 shows that the listener is gone from the
    // dispatcher, not just from the controller.
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(controller->keys, 1);

    controller->setAccelerometerEnabled(true);
    EXPECT_NE(controller->getAccelerometerListener(), nullptr);
    controller->setAccelerometerEnabled(false);
    EXPECT_EQ(controller->getAccelerometerListener(), nullptr);
}

// --- The render component ---

class RenderComponentTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_TRUE(kumo::test::writeSolidPng(resource("pic.png"), 4, 4));
        // This file and pic.jpg hold valid PNG data, so a refusal of either can be laid to its
        // name and not to its content.
        ASSERT_TRUE(kumo::test::writeSolidPng(resource("pic.png.bak"), 4, 4));
        ASSERT_TRUE(kumo::test::writeSolidPng(resource("pic.jpg"), 4, 4));
        ASSERT_TRUE(kumo::test::writeSolidPng(resource("fx/fire.png"), 4, 4));
        // The emitter names its texture relative to its own folder, hence fire.png in fx. Its
        // source x of 9 is there so that a node found at zero must have been moved there.
        writeResource("fx/spark.plist",
                      kumo::test::particleList(kumo::test::gravityEmitter(
                          {{"textureFileName", kumo::test::text("fire.png")}, {"sourcePositionx", kumo::test::real(9)}})));
        const char* sources = std::getenv("KUMO_TEST_SOURCE_DIR");
        // Has to come before the copy, as building a std::string from a null pointer is undefined
        // behaviour.
        ASSERT_NE(sources, nullptr) << "KUMO_TEST_SOURCE_DIR names the tests folder";
        std::filesystem::copy(std::string(sources) + "/scene/tilemaps/fixtures", resource("maps"),
                              std::filesystem::copy_options::recursive);
        writeResource("crane/Crane.ArmatureJson", kCraneJson);
        writeCraneSheet("crane");
        writeResource("crane/Crane.ArmatureJson.bak", kCraneJson);
        writeResource("crane/Broken.ArmatureJson", "{\"armature_data\": [");
        writeResource("crane/Nameless.json", R"({"armature_data": []})");
        // A studio file starts with its version text; the test writer leaves the header's
        // first bytes zero.
        std::vector<unsigned char> binary = writeKsbFromJson(kCraneJson);
        binary[0] = '1';
        writeBytes("crane/Crane.ksb", binary);
        // The same bytes as Crane.ksb except for the first, which stays zero, so that byte alone
        // decides between the two rows that load them.
        writeBytes("crane/Blank.ksb", writeKsbFromJson(kCraneJson));
        writeResource("ui/panel.json", R"({"version": "1.5.0.0", "widgetTree": {"classname": "Panel",
            "options": {"width": 10, "height": 10}, "children": []}})");
    }

    // A description in the studio's member order, so that the binary form finds each member
    // at its place (the selected movement is member 6).
    static std::string render(const std::string& className, const std::string& path, int resourceType = 0,
                              const std::string& more = "", const std::string& plist = "") {
        // Counted from 0, the members are __type, classname, name, x, fileData (4) and loop (5),
        // so whatever is passed in more starts at 6. That text must bring its own leading comma.
        // Arguments go in unescaped, so a quote or backslash in one would break the JSON. For
        // resource type 1, path is the frame's name and plist is the sheet.
        return R"({"__type": "ComRender", "classname": ")" + className + R"(", "name": "view", "x": 0,
                   "fileData": {"path": ")" + path + R"(", "plistFile": ")" + plist + R"(", "resourceType": )" +
               std::to_string(resourceType) + R"(}, "loop": 0)" + more + "}";
    }
};

struct RenderRow {
    const char* label;
    std::string description;
    // Whether the node made is of the kind expected; null where the description is refused.
    std::function<bool(kumo::Node*)> made;
};

// Accepts subclasses of T as well, and answers false for a null node, so a component that made
// nothing fails the check instead of crashing it.
template <typename T>
std::function<bool(kumo::Node*)> madeAs() {
    return [](kumo::Node* node) { return dynamic_cast<T*>(node) != nullptr; };
}

TEST_F(RenderComponentTest, MakesTheNodeItsDescriptionNamesOrRefuses) {
    // Looks at the movement straight after serialize, without a tick, so the selected movement
    // must already have been started by then.
    const auto rest = [](kumo::Node* node) {
        auto* armature = dynamic_cast<Armature*>(node);
        return armature != nullptr && armature->getAnimation()->getCurrentMovementID() == "rest";
    };
    const std::vector<RenderRow> rows = {
        {"an image", render("KMSprite", "pic.png"), madeAs<kumo::Sprite>()},
        {"an image by its suffix only", render("KMSprite", "pic.png.bak"), nullptr},
        {"an image of another kind", render("KMSprite", "pic.jpg"), nullptr},
        {"an image that is missing", render("KMSprite", "missing.png"), nullptr},
        {"a tile map", render("KMTMXTiledMap", "maps/orthogonal_xml.tmx"), madeAs<kumo::TMXTiledMap>()},
        {"a tile map that is missing", render("KMTMXTiledMap", "maps/missing.tmx"), nullptr},
        {"a particle system", render("KMParticleSystemQuad", "fx/spark.plist"),
         [](kumo::Node* node) {
             auto* system = dynamic_cast<kumo::ParticleSystemQuad*>(node);
             return system != nullptr && system->getPosition().equals(kumo::Vec2::ZERO);
         }},
        {"an armature with its movement", render("KMArmature", "crane/Crane.ArmatureJson", 0,
                                                 R"(, "selectedactionname": "rest")"),
         rest},
        {"an armature without a movement", render("KMArmature", "crane/Crane.ArmatureJson"), madeAs<Armature>()},
        {"a binary armature", render("KMArmature", "crane/Crane.ksb", 0, R"(, "selectedactionname": "rest")"), rest},
        {"a binary armature whose file starts with a zero byte", render("KMArmature", "crane/Blank.ksb"), nullptr},
        {"an armature export by its last extension", render("KMArmature", "crane/Crane.ArmatureJson.bak"), nullptr},
        {"an armature export that does not parse", render("KMArmature", "crane/Broken.ArmatureJson"), nullptr},
        {"an armature export without armatures", render("KMArmature", "crane/Nameless.json"), nullptr},
        {"a layout", render("GUIComponent", "ui/panel.json"), madeAs<kumo::ui::Widget>()},
        {"a layout that is missing", render("GUIComponent", "ui/missing.json"), nullptr},
        {"a frame of a sheet", render("KMSprite", "arm.png", 1, "", "crane/crane0.plist"), madeAs<kumo::Sprite>()},
        {"a frame of a sheet that is no property list", render("KMSprite", "arm.png", 1, "", "crane/crane0.png"),
         nullptr},
        {"a sheet for a tile map", render("KMTMXTiledMap", "arm.png", 1, "", "crane/crane0.plist"), nullptr},
        {"an unknown class", render("KMLabel", "pic.png"), nullptr},
        {"an unknown resource type", render("KMSprite", "pic.png", 2), nullptr},
        {"no file data", R"({"classname": "KMSprite"})", nullptr},
        {"no class", R"({"fileData": {"path": "pic.png", "resourceType": 0}})", nullptr},
    };
    // A row's check doubles as the expected result: with one, serialize must succeed and the node
    // must pass it; without one, serialize must fail and leave the component with no node.
    for (const RenderRow& row : rows) {
        SCOPED_TRACE(row.label);
        for (bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "binary" : "JSON");
            // The exports all describe an armature called "Crane". Without a fresh manager, data
            // loaded by an earlier row could satisfy a later one whose own file was never read.
            ArmatureDataManager::destroyInstance();
            Description description(row.description, binary);
            ComRender* component = ComRender::create();
            // Capturing must be ended before the next one starts, so no fatal assertion may stand
            // between this line and the matching GetCapturedStdout.
            testing::internal::CaptureStdout();
            const bool read = component->serialize(description.get());
            const std::string output = testing::internal::GetCapturedStdout();
            EXPECT_EQ(read, row.made != nullptr) << output;
            if (row.made) {
                EXPECT_TRUE(row.made(component->getNode()));
                EXPECT_EQ(component->getName(), "view");
            } else {
                EXPECT_EQ(component->getNode(), nullptr);
            }
        }
    }
}

TEST_F(RenderComponentTest, AnExportThatDoesNotParseIsLogged) {
    Description description(render("KMArmature", "crane/Broken.ArmatureJson"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ComRender::create()->serialize(description.get()));
    const std::string output = testing::internal::GetCapturedStdout();
    // The message carries the full resource path, and searching for it lets other output stand
    // around it.
    EXPECT_NE(output.find("read json file[" + resource("crane/Broken.ArmatureJson") + "] error!"), std::string::npos)
        << output;
}

TEST_F(RenderComponentTest, TheNodeJoinsItsOwnerWhileAttached) {
    kumo::Sprite* sprite = kumo::Sprite::create("pic.png");
    ASSERT_NE(sprite, nullptr);
    // This form of create() takes a finished node and a name, with no description involved.
    ComRender* component = ComRender::create(sprite, "picture");
    EXPECT_EQ(component->getName(), "picture");
    kumo::Node* owner = kumo::Node::create();
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(sprite->getParent(), owner);
    owner->removeComponent("picture");
    EXPECT_EQ(sprite->getParent(), nullptr);
    // Removal takes the sprite out of the owner's children, but the component keeps it and could
    // bring it along to another owner. It lets go when the node is set to null.
    EXPECT_EQ(component->getNode(), sprite);
    component->setNode(nullptr);
    EXPECT_EQ(component->getNode(), nullptr);
}

}  // namespace
}  // namespace studio::test
