#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/TextureProtocol.h"

#include <cstdint>
#include <string>

namespace kumo {

class ParticleBatchNode;
class Texture2D;

/// One particle: where it is, how it changes per second and how long it has left.
struct tParticle {
    /// Relative to the emitter's reference point.
    Vec2 pos;
    /// The emitter's reference position when the particle was born.
    Vec2 startPos;
    Color4F color;
    Color4F deltaColor;
    float size;
    float deltaSize;
    /// Degrees, and degrees per second.
    float rotation;
    float deltaRotation;
    /// Seconds; the particle lives while this is above 0.
    float timeToLive;
    /// The particle's quad in a batch node's atlas.
    std::uint32_t atlasIndex;

    // Gravity mode: points per second, and this particle's own accelerations.
    Vec2 velocity;
    float radialAccel;
    float tangentialAccel;

    // Radius mode: radians, radians per second, points and points per second.
    float orbitAngle;
    float angularSpeed;
    float radius;
    float deltaRadius;
};

/// A node that emits, moves, colours, sizes, spins and retires many small particles. The
/// emitter is loaded from a particle editor's property list; its one concrete kind,
/// `ParticleSystemQuad`, draws the particles as textured quads.
///
/// The pool is one array allocated at load: emission and death never allocate. Live
/// particles stay packed at the front (a dead one is replaced by the last live one).
/// The emitter updates from the scheduler, after the actions, while it is in the running
/// scene. Main thread only.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode : std::int32_t {
        GRAVITY = 0,
        RADIUS = 1,
    };

    enum class PositionType : std::int32_t {
        /// Particles stay where they were born in the world.
        FREE = 0,
        /// Particles stay where they were born in the parent's space.
        RELATIVE = 1,
        /// Particles move with the emitter.
        GROUPED = 2,
    };

    /// `duration` of an emitter that never stops.
    static constexpr float DURATION_INFINITY = -1.0f;
    /// `endSize` and `endRadius` that keep the start value.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    /// The largest pool: one quad per particle, reached by 16-bit vertex indices. A pool
    /// size read from a file beyond it (or below 1) is refused, not allocated.
    static constexpr int MAX_PARTICLES = 65536 / 4;

    ~ParticleSystem() override;

    // Simulation hooks, filled by the drawing subclass.

    /// Writes the particle's quad at its new position; empty here.
    virtual void updateQuadWithParticle(tParticle* particle, const Vec2& newPosition);
    /// Publishes the quads after an update; empty here.
    virtual void postStep();
    /// update(0).
    virtual void updateWithNoTime();

    /// Remove the emitter from its parent when its last particle dies after it stopped.
    virtual bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool autoRemoveOnFinish) { _autoRemoveOnFinish = autoRemoveOnFinish; }

    // Gravity-mode parameters (read and written whatever the mode).
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

    // Radius-mode parameters (read and written whatever the mode).
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    /// Still emitting.
    virtual bool isActive() const { return _active; }

    /// The blend pair is {GL_SRC_ALPHA, GL_ONE}.
    virtual bool isBlendAdditive() const;
    /// Additive blending, or back to the alpha blending that suits the texture.
    virtual void setBlendAdditive(bool value);

    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    /// Files the particles at the atlas indexes 0, 1, 2... of the batch node.
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    virtual int getTotalParticles() const { return _totalParticles; }
    /// The most particles alive at once; here a plain write (the quad system resizes).
    virtual void setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

    Texture2D* getTexture() const override { return _texture; }
    /// Retains the new texture and fits the blend pair to it.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /// Sizes the pool for `numberOfParticles` zeroed particles and resets the emitter's
    /// state. False (with a log line) for a count outside 1 to MAX_PARTICLES, or when
    /// memory is short.
    virtual bool initWithTotalParticles(int numberOfParticles);
    /// With a premultiplied-alpha texture the default blend pair premultiplies the
    /// colours; with a straight-alpha texture it becomes source-alpha blending.
    virtual void updateBlendFunc();

    /// Schedules the per-frame update at priority 1, after the actions.
    void onEnter() override;
    void onExit() override;
    /// Emits what the elapsed time owes, then ages, moves and retires the particles.
    void update(float dt) override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    /// A pool of 150 particles.
    bool init() override;

    // Scale and rotation changes are noted for the particles' benefit.
    void setScale(float scale) override;
    void setRotation(float rotation) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    using Node::setScale;

    /// Loads the emitter from a property list. Its texture is looked for beside the list.
    bool initWithFile(const std::string& plistFile);
    /// Loads the emitter from a property list's dictionary; `dirname` (ending with '/', or
    /// empty) is where the list lies. False, with a log line, for a pool size out of range,
    /// an unknown emitter type, a texture named outside the resources, or an embedded image
    /// that does not decode.
    bool initWithDictionary(ValueMap& dictionary, const std::string& dirname);

    /// Starts one more particle; false when the pool is full.
    bool addParticle();
    /// Gives a new particle its randomised start values.
    void initParticle(tParticle* particle);
    /// Emits again from the start; the live particles die at the next update.
    void resetSystem();
    // Read access to the emitter's state and parameters.
    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    const Vec2& getPosVar() const { return _posVar; }
    float getLife() const { return _life; }
    float getLifeVar() const { return _lifeVar; }
    float getAngle() const { return _angle; }
    float getAngleVar() const { return _angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    float getStartSize() const { return _startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    float getEndSize() const { return _endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    const Color4F& getEndColor() const { return _endColor; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    float getStartSpin() const { return _startSpin; }
    float getStartSpinVar() const { return _startSpinVar; }
    float getEndSpin() const { return _endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    PositionType getPositionType() const { return _positionType; }
    int getAtlasIndex() const { return _atlasIndex; }
    const std::string& getPlistFile() const { return _plistFile; }
    const std::string& getConfigName() const { return _configName; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    /// The particles the last update processed (the quads drawn).
    int getParticleIdx() const { return _particleIdx; }
    /// The live particles (the first getParticleCount() of the pool).
    const tParticle* getParticles() const { return _particles; }

protected:
    ParticleSystem();

    bool _autoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;

    // Gravity mode
    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;

    // Radius mode
    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;

    tParticle* _particles = nullptr;
    std::string _configName;
    float _emitCounter = 0.0f;
    int _particleIdx = 0;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _active = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor{0, 0, 0, 0};
    Color4F _startColorVar{0, 0, 0, 0};
    Color4F _endColor{0, 0, 0, 0};
    Color4F _endColorVar{0, 0, 0, 0};
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;

private:
    /// Reads the emitter's texture: a file beside the list, else the image embedded in
    /// it. False when the list names a place outside the resources or embeds an image
    /// that does not decode.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);
    /// Decodes the base64, zlib or gzip packed image and caches it under `key`.
    bool loadEmbeddedTexture(const std::string& packed, const std::string& key);
};

}  // namespace kumo
