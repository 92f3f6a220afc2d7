#include "kumo/foundation/Director.h"

#include "kumo/foundation/Console.h"
#include "kumo/foundation/DisplayLinkDirector.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/foundation/Value.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/draw/DrawPrimitives.h"
#include "kumo/scene/text/FontFNT.h"
#include "kumo/scene/text/FontFreeType.h"
#include "kumo/scene/text/LabelAtlas.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/nodes/Scene.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace kumo {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::STATS_TEXTURE_KEY = "/km_fps_images";

std::atomic<Director*> Director::s_sharedDirector{nullptr};

namespace {

// Installed into the GL state cache, which resets the matrix stacks when invalidated; it
// must not bring a purged director back.
void resetSharedMatrixStacks() {
    if (Director* director = Director::getInstanceIfCreated()) {
        director->resetMatrixStack();
    }
}

// The 3D projection puts the eye this far in front of the window, in window heights.
constexpr float kEyeDistanceDivisor = 1.1566f;

// The statistics labels' character map: a strip of 12 x 32-pixel cells, one per character
// from the full stop on, drawn at run time from the 5 x 7 pixel glyphs below at twice their
// size. Only the characters of the labels' texts have ink; the other cells are empty, and so
// is the strip's bottom pixel row, so that characters outside the strip (the blank wraps
// around below the full stop to a cell far past the strip's end) sample only empty pixels
// of the clamped edge.
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr char kStatsFirstChar = '.';
constexpr int kStatsGlyphColumns = 5;
constexpr int kStatsGlyphRows = 7;
constexpr int kStatsGlyphScale = 2;
// Where a glyph's top-left pixel sits in its cell (rows counted from the top): low in the
// cell, so that labels 22 points apart do not overlap.
constexpr int kStatsGlyphLeft = 1;
constexpr int kStatsGlyphTop = 14;
// Lines of labels are this many points apart, before the content scale.
constexpr float kStatsLineSpacing = 22.0f;

struct StatsGlyph {
    char character;
    // One row per entry, top first; bit 4 is the leftmost pixel.
    std::array<std::uint8_t, kStatsGlyphRows> rows;
};

constexpr StatsGlyph kStatsGlyphs[] = {
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
};

// The last character of the strip: the highest one with a glyph.
constexpr char statsLastChar() {
    char last = kStatsFirstChar;
    for (const StatsGlyph& glyph : kStatsGlyphs) {
        if (glyph.character > last) {
            last = glyph.character;
        }
    }
    return last;
}

constexpr int kStatsCellCount = statsLastChar() - kStatsFirstChar + 1;

// The glyphs must fit their cells, above the empty bottom row.
static_assert(kStatsGlyphLeft + kStatsGlyphColumns * kStatsGlyphScale <= kStatsCellWidth);
static_assert(kStatsGlyphTop + kStatsGlyphRows * kStatsGlyphScale < kStatsCellHeight);

// The character map as a new RGBA8888 image (white ink, transparent elsewhere; with alpha 0
// or 255 only, it is the same premultiplied or not); null when the image refuses the pixels.
Image* createStatsImage() {
    constexpr int width = kStatsCellCount * kStatsCellWidth;
    constexpr int height = kStatsCellHeight;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (const StatsGlyph& glyph : kStatsGlyphs) {
        const int cellLeft = (glyph.character - kStatsFirstChar) * kStatsCellWidth;
        for (int row = 0; row < kStatsGlyphRows * kStatsGlyphScale; ++row) {
            const auto bits = glyph.rows[static_cast<std::size_t>(row / kStatsGlyphScale)];
            for (int column = 0; column < kStatsGlyphColumns * kStatsGlyphScale; ++column) {
                const int bit = kStatsGlyphColumns - 1 - column / kStatsGlyphScale;
                if (((bits >> bit) & 1) == 0) {
                    continue;
                }
                const int x = cellLeft + kStatsGlyphLeft + column;
                const int y = kStatsGlyphTop + row;
                const std::size_t offset = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
                pixels[offset] = 0xFF;
                pixels[offset + 1] = 0xFF;
                pixels[offset + 2] = 0xFF;
                pixels[offset + 3] = 0xFF;
            }
        }
    }
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, true)) {
        image->release();
        return nullptr;
    }
    return image;
}

// A statistics label over the character map, retained, or null.
LabelAtlas* createStatsLabelNode(const std::string& text, Texture2D* texture, float scale) {
    auto* label = LabelAtlas::create();
    // The cells are counted in the texture's pixels, whatever the content scale.
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, texture, kStatsCellWidth, kStatsCellHeight, kStatsFirstChar)) {
        return nullptr;
    }
    label->retain();
    label->setScale(scale);
    return label;
}

}  // namespace

Director* Director::createInstance() {
    Director* director = new (std::nothrow) DisplayLinkDirector();
    if (director == nullptr) {
        return nullptr;
    }
    // Published before init, so that what init creates may already ask for it.
    s_sharedDirector.store(director, std::memory_order_release);
    director->init();
    return director;
}

Director* Director::getInstanceIfCreated() { return s_sharedDirector.load(std::memory_order_acquire); }

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _scenesStack.reserve(15);

    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _frames = 0;
    _lastUpdate = host::TimeOfDay{};

    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = new Scheduler();
    // Actions are stepped before every other per-frame update.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    // Disabled until the GL view is set.
    _eventDispatcher = new EventDispatcher();

    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initTextureCache();
    initMatrixStack();
    GL::setMatrixStackReset(&resetSharedMatrixStacks);

    // Before any GL context exists: its GL objects wait for the GL view.
    _renderer = new Renderer();

    _console = new Console();
    Console::attachToLog(_console);
    return true;
}

Director::~Director() {
    Console::detachFromLog(_console);

    releaseStatsLabels();
    if (_runningScene != nullptr) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_notificationNode != nullptr) {
        _notificationNode->release();
        _notificationNode = nullptr;
    }
    // The scheduler may outlive the director in the nodes that hold it: it must not keep
    // stepping a manager that is gone.
    if (_actionManager != nullptr) {
        _scheduler->unscheduleUpdate(_actionManager);
    }
    _scheduler->release();
    _scheduler = nullptr;
    if (_actionManager != nullptr) {
        _actionManager->release();
        _actionManager = nullptr;
    }

    _eventAfterDraw->release();
    _eventAfterVisit->release();
    _eventAfterUpdate->release();
    _eventProjectionChanged->release();

    delete _renderer;
    _renderer = nullptr;
    _console->release();
    _console = nullptr;

    _eventDispatcher->release();
    _eventDispatcher = nullptr;

    Configuration::destroyInstance();

    Director* self = this;
    s_sharedDirector.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void Director::setDefaultValues() {
    Configuration* configuration = Configuration::getInstance();

    const int fps = configuration->getValue("kumo.fps", Value(60)).asInt();
    _animationInterval = 1.0 / fps;
    _oldAnimationInterval = _animationInterval;

    _displayStats = configuration->getValue("kumo.display_fps", Value(false)).asBool();

    // Any other text keeps the projection the director starts with, 3D.
    const std::string projection = configuration->getValue("kumo.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    // "kumo.texture.pixel_format_for_png" and "kumo.texture.pvrv2_has_alpha_premultiplied"
    // are applied to the textures here.
}

void Director::initTextureCache() { _textureCache = new TextureCache(); }

void Director::destroyTextureCache() {
    if (_textureCache != nullptr) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::purgeDirector() {
    _scheduler->unscheduleAll();
    _eventDispatcher->setEnabled(false);

    if (_nextScene != nullptr && _nextScene != _runningScene) {
        // A scene that never ran still has its nodes' actions holding them.
        _nextScene->cleanup();
    }
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.clear();

    stopAnimation();

    releaseStatsLabels();

    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();
    GL::invalidateStateCache();

    destroyTextureCache();

    if (_openGLView != nullptr) {
        _openGLView->end();
        _openGLView->release();
        _openGLView = nullptr;
    }

    release();
}

// Scenes

void Director::runWithScene(Scene* scene) {
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene != nullptr) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        // Nothing to replace: the scene becomes the only one.
        _scenesStack.pushBack(scene);
    } else {
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    }
    _nextScene = scene;
}

void Director::pushScene(Scene* scene) {
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    Scene* popped = _scenesStack.back();
    if (popped == _nextScene) {
        // Pending and never shown: it goes like a replaced pending scene.
        if (popped->isRunning()) {
            popped->onExit();
        }
        popped->cleanup();
        _nextScene = nullptr;
    }
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        end();
        return;
    }
    _sendCleanupToScene = true;
    _nextScene = _scenesStack.back();
}

void Director::setNextScene() {
    const bool runningIsTransition = _runningScene != nullptr && _runningScene->isTransitionScene();
    const bool nextIsTransition = _nextScene->isTransitionScene();

    if (nextIsTransition) {
        // The transition drives the old scene's exit.
        if (_runningScene != nullptr) {
            _runningScene->release();
        }
    } else if (_runningScene != nullptr) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
        _runningScene->release();
    }

    _runningScene = _nextScene;
    _runningScene->retain();
    _nextScene = nullptr;

    // After a transition, the transition has already entered the new scene.
    if (!runningIsTransition) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (actionManager != nullptr) {
        actionManager->retain();
        _scheduler->scheduleUpdate(actionManager, Scheduler::PRIORITY_SYSTEM, false);
    }
    if (_actionManager != nullptr) {
        _scheduler->unscheduleUpdate(_actionManager);
        _actionManager->release();
    }
    _actionManager = actionManager;
}

void Director::setNotificationNode(Node* node) {
    if (node != nullptr) {
        node->retain();
    }
    if (_notificationNode != nullptr) {
        _notificationNode->release();
    }
    _notificationNode = node;
}

// Animation and time

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(PAUSED_ANIMATION_INTERVAL);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    setNextDeltaTimeZero(true);
}

void Director::calculateDeltaTime() {
    host::TimeOfDay now;
    if (!host::Clock::current().timeOfDay(&now)) {
        _deltaTime = 0.0f;
        return;
    }
    if (_nextDeltaTimeZero) {
        _nextDeltaTimeZero = false;
        _deltaTime = 0.0f;
    } else {
        _deltaTime = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                     static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
        // A clock set backwards gives an empty frame, never a negative step.
        if (!(_deltaTime > 0.0f)) {
            _deltaTime = 0.0f;
        }
    }
    _lastUpdate = now;
}

bool Director::isGLReady() const { return _openGLView != nullptr && _openGLView->isOpenGLReady(); }

void Director::drawScene() {
    calculateDeltaTime();
    if (_deltaTime < MIN_DELTA_TIME) {
        return;
    }

    if (_openGLView != nullptr) {
        _openGLView->pollEvents();
    }

    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    const bool glReady = isGLReady();
    if (glReady) {
        // Colour only: a 2D frame tests no depth (a command that does clears the depth
        // buffer itself, through the renderer), and stencil clipping clears its own bits.
        glClear(GL_COLOR_BUFFER_BIT);
    }

    if (_nextScene != nullptr) {
        setNextScene();
    }

    pushMatrix(MatrixStackType::MODELVIEW);

    if (_runningScene != nullptr) {
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }
    if (_notificationNode != nullptr) {
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    if (_displayStats) {
        showStats();
    }

    // Draws once its GL objects exist (a ready view); empties its queues in any case.
    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);

    ++_totalFrames;

    // Re-read: a frame callback may have changed the view.
    if (isGLReady()) {
        _openGLView->swapBuffers();
    }

    if (_displayStats) {
        host::TimeOfDay now;
        if (host::Clock::current().timeOfDay(&now)) {
            _secondsPerFrame = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                               static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
        }
    }
}

void Director::showStats() {
    ++_frames;
    _accumDt += _deltaTime;

    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        return;
    }
    char text[64];
    if (_accumDt > 0.1f) {
        _frameRate = static_cast<float>(_frames) / _accumDt;
        _frames = 0;
        _accumDt = 0.0f;
        std::snprintf(text, sizeof(text), "%.1f / %.3f", static_cast<double>(_frameRate),
                      static_cast<double>(_secondsPerFrame));
        _FPSLabel->setString(text);
    }
    // Counts of the frame drawn last: this one is not rendered yet.
    const auto drawnBatches = static_cast<unsigned long>(_renderer->getDrawnBatches());
    if (drawnBatches != _shownDrawnBatches) {
        std::snprintf(text, sizeof(text), "GL calls:%6lu", drawnBatches);
        _drawnBatchesLabel->setString(text);
        _shownDrawnBatches = drawnBatches;
    }
    const auto drawnVertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (drawnVertices != _shownDrawnVertices) {
        std::snprintf(text, sizeof(text), "GL verts:%6lu", drawnVertices);
        _drawnVerticesLabel->setString(text);
        _shownDrawnVertices = drawnVertices;
    }

    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::releaseStatsLabels() {
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label != nullptr) {
            (*label)->release();
            *label = nullptr;
        }
    }
}

void Director::createStatsLabel() {
    if (_FPSLabel != nullptr || _drawnBatchesLabel != nullptr || _drawnVerticesLabel != nullptr) {
        releaseStatsLabels();
        _textureCache->removeTextureForKey(STATS_TEXTURE_KEY);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // The character map becomes a GL texture: that needs a view whose GL is ready.
    if (!isGLReady()) {
        return;
    }

    const Texture2D::PixelFormat defaultFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    Image* image = createStatsImage();
    if (image == nullptr) {
        Texture2D::setDefaultAlphaPixelFormat(defaultFormat);
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, STATS_TEXTURE_KEY);
    image->release();

    const float scale = 1.0f / _contentScaleFactor;
    if (texture != nullptr) {
        _FPSLabel = createStatsLabelNode("00.0", texture, scale);
        _drawnBatchesLabel = createStatsLabelNode("000", texture, scale);
        _drawnVerticesLabel = createStatsLabelNode("00000", texture, scale);
    }
    Texture2D::setDefaultAlphaPixelFormat(defaultFormat);
    // The new labels show zero counts.
    _shownDrawnBatches = 0;
    _shownDrawnVertices = 0;
    if (_FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        releaseStatsLabels();
        return;
    }

    const auto spacing = static_cast<float>(static_cast<int>(kStatsLineSpacing / _contentScaleFactor));
    const Vec2 origin = _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
    _drawnVerticesLabel->setPosition(Vec2(origin.x, origin.y + 2.0f * spacing));
    _drawnBatchesLabel->setPosition(Vec2(origin.x, origin.y + spacing));
    _FPSLabel->setPosition(origin);
}

// Matrices

namespace {

std::vector<Mat4>* selectStack(Director::MatrixStackType type, std::vector<Mat4>& modelView,
                               std::vector<Mat4>& projection, std::vector<Mat4>& texture) {
    switch (type) {
        case Director::MatrixStackType::MODELVIEW:
            return &modelView;
        case Director::MatrixStackType::PROJECTION:
            return &projection;
        case Director::MatrixStackType::TEXTURE:
            return &texture;
    }
    return nullptr;
}

}  // namespace

void Director::pushMatrix(MatrixStackType type) {
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->push_back(stack->back());
    }
}

void Director::popMatrix(MatrixStackType type) {
    auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack);
    if (stack == nullptr) {
        return;
    }
    // Every reader expects a top: an unbalanced pop is refused.
    if (stack->size() <= 1) {
        log("Director: popMatrix refused on a stack of one matrix (type %d)", static_cast<int>(type));
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back() = Mat4::IDENTITY;
    }
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->back().multiply(mat);
    }
}

Mat4 Director::getMatrix(MatrixStackType type) const {
    switch (type) {
        case MatrixStackType::PROJECTION:
            return _projectionMatrixStack.back();
        case MatrixStackType::TEXTURE:
            return _textureMatrixStack.back();
        default:
            return _modelViewMatrixStack.back();
    }
}

std::size_t Director::getMatrixStackDepth(MatrixStackType type) const {
    switch (type) {
        case MatrixStackType::MODELVIEW:
            return _modelViewMatrixStack.size();
        case MatrixStackType::PROJECTION:
            return _projectionMatrixStack.size();
        case MatrixStackType::TEXTURE:
            return _textureMatrixStack.size();
    }
    return 0;
}

void Director::initMatrixStack() {
    _modelViewMatrixStack.assign(1, Mat4::IDENTITY);
    _projectionMatrixStack.assign(1, Mat4::IDENTITY);
    _textureMatrixStack.assign(1, Mat4::IDENTITY);
}

// View, projection and sizes

void Director::setOpenGLView(GLView* openGLView) {
    if (openGLView == _openGLView) {
        return;
    }
    // The GPU can be asked only through a context that exists.
    if (openGLView != nullptr && openGLView->isOpenGLReady()) {
        Configuration::getInstance()->gatherGPUInfo();
        // Nodes made before the view hold programs that could not be built until now.
        GLProgramCache::buildWaitingPrograms();
    }

    if (openGLView != nullptr) {
        openGLView->retain();
    }
    if (_openGLView != nullptr) {
        _openGLView->release();
    }
    _openGLView = openGLView;
    if (_openGLView == nullptr) {
        return;
    }

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();

    if (_openGLView->isOpenGLReady()) {
        _renderer->initGLView();
    }

    _eventDispatcher->setEnabled(true);
}

void Director::updateWinSizeInPoints(const Size& winSizeInPoints) {
    _winSizeInPoints = winSizeInPoints;
    createStatsLabel();
    setGLDefaultValues();
}

void Director::setGLDefaultValues() {
    const bool glReady = isGLReady();
    if (glReady) {
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
    }
    setProjection(_projection);
    if (glReady) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

float Director::getZEye() const { return _winSizeInPoints.height / kEyeDistanceDivisor; }

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    if (isGLReady()) {
        _openGLView->setViewPortInPoints(0, 0, size.width, size.height);
    }

    switch (projection) {
        case Projection::_3D: {
            const float zeye = getZEye();
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 perspective;
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            multiplyMatrix(MatrixStackType::PROJECTION, perspective);
            Mat4 lookAt;
            Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                               Vec3(0.0f, 1.0f, 0.0f), &lookAt);
            multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::_2D: {
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
            multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
            break;
    }

    _projection = projection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

Vec2 Director::convertToGL(const Vec2& point) const {
    if (_openGLView == nullptr) {
        return point;
    }
    Mat4 transform;
    Mat4::multiply(_projectionMatrixStack.back(), _modelViewMatrixStack.back(), &transform);
    const std::optional<Mat4> inverse = transform.getInversed();
    const Size& glSize = _openGLView->getDesignResolutionSize();
    if (!inverse || glSize.width == 0.0f || glSize.height == 0.0f || transform.m[15] == 0.0f) {
        return point;
    }

    // The depth of the window plane in clip space.
    const float zClip = transform.m[14] / transform.m[15];
    Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);
    Vec4 glCoord;
    inverse->transformVector(clipCoord, &glCoord);
    if (glCoord.w == 0.0f) {
        return point;
    }
    return Vec2(glCoord.x / glCoord.w, glCoord.y / glCoord.w);
}

}  // namespace kumo
