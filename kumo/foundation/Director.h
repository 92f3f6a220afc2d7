#pragma once

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/foundation/Vector.h"
#include "kumo/platform/host/Clock.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kumo {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

/// Runs the engine: owns the scheduler, the action manager, the event dispatcher, the texture
/// cache and the debug console, keeps the scene stack and the running scene, the three matrix
/// stacks and the projection, and draws one frame each time the platform's display link calls
/// `mainLoop`.
///
/// All time comes from the process clock (host::Clock), real or virtual. Main thread only.
class Director : public Ref {
public:
    /// The custom events of every frame and of each projection change; each carries the
    /// director as its user data.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    enum class Projection : std::int32_t {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    enum class MatrixStackType : std::int32_t {
        MODELVIEW = 0,
        PROJECTION = 1,
        TEXTURE = 2,
    };

    /// Shortest frame that is drawn: a tick closer than this to the last one is skipped.
    static constexpr float MIN_DELTA_TIME = 1.1920929e-7f;
    /// Frame interval while paused.
    static constexpr double PAUSED_ANIMATION_INTERVAL = 0.25;

    /// The director, created (and initialised) on first use. Inline: a big scene's traversal
    /// asks for it at every node.
    static Director* getInstance() {
        Director* director = s_sharedDirector.load(std::memory_order_acquire);
        return director != nullptr ? director : createInstance();
    }
    /// The director when it exists, else null; never creates it. Safe from any thread.
    static Director* getInstanceIfCreated();

    ~Director() override;

    /// Reads the settings and creates the owned services; always true.
    virtual bool init();

    /// Frame interval in seconds; a running animation restarts with it.
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    /// Starts counting time from now: the next tick has delta 0 and is skipped.
    virtual void startAnimation() = 0;
    /// One display-link tick.
    virtual void mainLoop() = 0;

    /// Asks the next mainLoop to purge the director.
    void end();

    // Scenes

    /// Pushes the first scene and starts the animation; it enters during the first drawn frame.
    void runWithScene(Scene* scene);
    /// Replaces the top of the scene stack; the switch happens at the next drawn frame, and
    /// the outgoing scene is cleaned up. On an empty stack the scene is pushed.
    void replaceScene(Scene* scene);
    /// Suspends the running scene under a new one; the suspended scene is not cleaned up.
    void pushScene(Scene* scene);
    /// Returns to the scene under the running one; popping the last scene ends the director.
    void popScene();

    Scene* getRunningScene() const { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    const Vector<Scene*>& getSceneStack() const { return _scenesStack; }

    /// Drawn after the running scene when set.
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Animation and time

    double getAnimationInterval() const { return _animationInterval; }
    bool isPaused() const { return _paused; }
    /// Keeps drawing at 4 frames a second without stepping the scheduler.
    void pause();
    void resume();
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }

    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    /// The texture-cache key of the statistics labels' character map.
    static const char* STATS_TEXTURE_KEY;
    /// The statistics labels (frame rate and seconds per frame, draw calls, vertices); null
    /// until a ready GL view is set.
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    // Matrices. A type outside the three leaves the stacks unchanged.

    void pushMatrix(MatrixStackType type);
    /// Removes the top; the last matrix of a stack stays.
    void popMatrix(MatrixStackType type);
    /// pushMatrix and loadMatrix of the model-view stack in one step, for the scene's
    /// traversal, which does it for every node; popModelViewMatrix is its popMatrix.
    void pushModelViewMatrix(const Mat4& mat) { _modelViewMatrixStack.push_back(mat); }
    void popModelViewMatrix() {
        if (_modelViewMatrixStack.size() > 1) {
            _modelViewMatrixStack.pop_back();
        } else {
            popMatrix(MatrixStackType::MODELVIEW);  // refused, and said so
        }
    }
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    /// Top = top * mat.
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    /// A copy of the top; an unknown type reads the model-view stack.
    Mat4 getMatrix(MatrixStackType type) const;
    /// Each stack holds exactly the identity.
    void initMatrixStack();
    void resetMatrixStack() { initMatrixStack(); }
    /// Number of matrices on a stack (0 for an unknown type).
    std::size_t getMatrixStackDepth(MatrixStackType type) const;

    // View, projection and sizes

    /// Takes the view's design resolution as the window size, applies the GL defaults and
    /// enables the event dispatcher. A view whose GL is not ready is kept, but no GL call
    /// is made through it.
    void setOpenGLView(GLView* openGLView);
    GLView* getOpenGLView() const { return _openGLView; }

    /// Blending for premultiplied alpha, no depth test, the current projection, black clear.
    void setGLDefaultValues();
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    /// The eye distance of the 3D projection for the window height.
    float getZEye() const;

    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    /// The GL view's design resolution changed: the window size follows, then the
    /// statistics and the GL defaults are rebuilt for it.
    void updateWinSizeInPoints(const Size& winSizeInPoints);

    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    /// A point of the view (y down, design units) in GL coordinates (y up). Without a GL
    /// view, or with a projection that cannot be inverted, the point comes back unchanged.
    Vec2 convertToGL(const Vec2& point) const;

    // Owned services

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    /// Steps this manager in place of the current one (which is released), first in every
    /// frame. Nodes keep the manager they were made with.
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    TextureCache* getTextureCache() const { return _textureCache; }

    /// Rebuilds the statistics labels for the current view and scale.
    void createStatsLabel();

protected:
    Director();

    void purgeDirector();
    /// Draws one frame unless its delta is too short.
    void drawScene();
    void calculateDeltaTime();
    void setNextScene();
    void showStats();
    void releaseStatsLabels();
    void setDefaultValues();
    void initTextureCache();
    void destroyTextureCache();

    /// True when GL calls may be made: a GL view is set and reports OpenGL ready.
    bool isGLReady() const;

    /// The first getInstance: creates, publishes and initialises the director.
    static Director* createInstance();

    static std::atomic<Director*> s_sharedDirector;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _purgeDirectorInNextLoop = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0.0f;

    GLView* _openGLView = nullptr;

    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    // The counts the draw-call and vertex labels show; 0 matches their initial texts.
    unsigned long _shownDrawnBatches = 0;
    unsigned long _shownDrawnVertices = 0;

    bool _paused = false;

    unsigned int _totalFrames = 0;
    unsigned int _frames = 0;
    float _secondsPerFrame = 0.0f;

    Scene* _runningScene = nullptr;
    // Held only through the scene stack.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    host::TimeOfDay _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Node* _notificationNode = nullptr;

    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    TextureCache* _textureCache = nullptr;
};

}  // namespace kumo
