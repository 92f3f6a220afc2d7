/*
 * Simulates a pool of particles: it reads an emitter's settings, emits at a steady rate, moves and
 * ages the live particles and hands each new position to a hook that subclasses override. Live
 * particles fill the front of _particles, from 0 to _particleCount - 1; addParticle appends there,
 * and update fills a dead slot with the last live one, so their order is not kept.
 * initWithTotalParticles makes the pool and must succeed before anything is emitted. onEnter
 * schedules update and onExit stops it.
 */
#include "kumo/scene/particles/ParticleSystem.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Base64.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/ZipUtils.h"
#include "kumo/scene/particles/ParticleBatchNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace kumo {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// The most bytes an image embedded in a property list may unpack to. Editors embed small
// sprites; anything near this is a damaged or hostile file.
constexpr ssize_t kMaxEmbeddedImageBytes = 16 * 1024 * 1024;

// A fresh draw from rand() mapped to -1..1.
float randomMinus1To1() {
    // The factor is about 1 / 2^31, so with a RAND_MAX of 2147483647 a draw of 0 gives -1, one of
    // 1073741824 gives 0 and the largest gives about 1.
    return 2.0f * (static_cast<float>(std::rand()) * 4.656612873e-10f) - 1.0f;
}

// Returns a reference into the map or to the shared null value, so a lookup adds no entry; the
// reference is good only while the map keeps that entry.
const Value& field(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? Value::Null : found->second;
}

float floatOf(const ValueMap& dictionary, const char* key) { return field(dictionary, key).asFloat(); }

// A GL enum from a number a file wrote as a float: out-of-range values become 0 instead
// of an undefined conversion.
GLenum enumFromFloat(float value) {
    // The negated test also catches NaN, for which the comparison is false. 4294967296 is 2^32,
    // the first value that a 32-bit GLenum cannot hold.
    if (!(value >= 0.0f) || value >= 4294967296.0f) {
        return 0;
    }
    return static_cast<GLenum>(value);
}

// Named locals fix the order of the draws, since C++ leaves the evaluation order of function
// arguments open. A base of 0.9 with variance 0.3 and a draw of 1 comes to 1.2 and is held at 1.
Color4F clampedColor(const Color4F& base, const Color4F& variance) {
    // Four separate draws, in the order r, g, b, a.
    const float r = std::clamp(base.r + variance.r * randomMinus1To1(), 0.0f, 1.0f);
    const float g = std::clamp(base.g + variance.g * randomMinus1To1(), 0.0f, 1.0f);
    const float b = std::clamp(base.b + variance.b * randomMinus1To1(), 0.0f, 1.0f);
    const float a = std::clamp(base.a + variance.a * randomMinus1To1(), 0.0f, 1.0f);
    return Color4F(r, g, b, a);
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    // The pool comes from calloc, so it goes back through free and no particle destructor runs.
    std::free(_particles);
    _particles = nullptr;
    if (_texture != nullptr) {
        _texture->release();
        _texture = nullptr;
    }
}

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // Checked before anything changes, so a refused count leaves an earlier pool in place.
    if (numberOfParticles < 1 || numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystem: refused a pool of %d particles (1 to %d are allowed)", numberOfParticles,
            MAX_PARTICLES);
        return false;
    }
    _totalParticles = numberOfParticles;
    std::free(_particles);
    _particles = static_cast<tParticle*>(std::calloc(static_cast<std::size_t>(numberOfParticles), sizeof(tParticle)));
    if (_particles == nullptr) {
        log("ParticleSystem: no memory for %d particles", numberOfParticles);
        _allocatedParticles = 0;
        return false;
    }
    _allocatedParticles = numberOfParticles;
    if (_batchNode != nullptr) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particles[i].atlasIndex = static_cast<std::uint32_t>(i);
        }
    }
    _active = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _autoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    // Kept as a member because the texture loaders name the list in their log lines and build the
    // cache key from it.
    _plistFile = FileUtils::getInstance()->fullPathForFilename(plistFile);
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
        log("ParticleSystem: cannot read the property list %s", plistFile.c_str());
        return false;
    }
    const std::size_t slash = plistFile.rfind('/');
    // The folder keeps its slash: "fx/fire.plist" gives "fx/", and "fire.plist" gives an empty
    // string.
    const std::string dirname = slash == std::string::npos ? "" : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary, const std::string& dirname) {
    // Comes first because it resets the blend function and the mode, which the file's values must
    // then replace, and because the emission rate below needs the count.
    if (!initWithTotalParticles(field(dictionary, "maxParticles").asInt())) {
        return false;
    }
    _configName = field(dictionary, "configName").asString();
    // A non-empty configName marks an editor's file; it changes how the source blend factor and
    // three numbers of radius mode are read.
    const bool fromEditor = !_configName.empty();
    _angle = floatOf(dictionary, "angle");
    _angleVar = floatOf(dictionary, "angleVariance");
    _duration = floatOf(dictionary, "duration");
    _blendFunc.src = fromEditor ? enumFromFloat(floatOf(dictionary, "blendFuncSource"))
                                : static_cast<GLenum>(field(dictionary, "blendFuncSource").asInt());
    _blendFunc.dst = static_cast<GLenum>(field(dictionary, "blendFuncDestination").asInt());

    _startColor = Color4F(floatOf(dictionary, "startColorRed"), floatOf(dictionary, "startColorGreen"),
                          floatOf(dictionary, "startColorBlue"), floatOf(dictionary, "startColorAlpha"));
    _startColorVar = Color4F(floatOf(dictionary, "startColorVarianceRed"),
                             floatOf(dictionary, "startColorVarianceGreen"),
                             floatOf(dictionary, "startColorVarianceBlue"),
                             floatOf(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(floatOf(dictionary, "finishColorRed"), floatOf(dictionary, "finishColorGreen"),
                        floatOf(dictionary, "finishColorBlue"), floatOf(dictionary, "finishColorAlpha"));
    _endColorVar = Color4F(floatOf(dictionary, "finishColorVarianceRed"),
                           floatOf(dictionary, "finishColorVarianceGreen"),
                           floatOf(dictionary, "finishColorVarianceBlue"),
                           floatOf(dictionary, "finishColorVarianceAlpha"));

    _startSize = floatOf(dictionary, "startParticleSize");
    _startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    _endSize = floatOf(dictionary, "finishParticleSize");
    _endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");

    setPosition(Vec2(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony")));
    _posVar = Vec2(floatOf(dictionary, "sourcePositionVariancex"), floatOf(dictionary, "sourcePositionVariancey"));

    _startSpin = floatOf(dictionary, "rotationStart");
    _startSpinVar = floatOf(dictionary, "rotationStartVariance");
    _endSpin = floatOf(dictionary, "rotationEnd");
    _endSpinVar = floatOf(dictionary, "rotationEndVariance");

    // Only the fields of the chosen mode are read; those of the other mode keep the values they
    // had.
    const int emitterType = field(dictionary, "emitterType").asInt();
    if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(floatOf(dictionary, "gravityx"), floatOf(dictionary, "gravityy"));
        _speed = floatOf(dictionary, "speed");
        _speedVar = floatOf(dictionary, "speedVariance");
        _radialAccel = floatOf(dictionary, "radialAcceleration");
        _radialAccelVar = floatOf(dictionary, "radialAccelVariance");
        _tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
        _tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
        _rotationIsDir = field(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == static_cast<int>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        // An editor's file keeps these three as whole numbers.
        const auto wholeOrFloat = [&](const char* key) {
            return fromEditor ? static_cast<float>(field(dictionary, key).asInt()) : floatOf(dictionary, key);
        };
        // The file's maxRadius is the radius at birth and minRadius the one at the end of life, so
        // a particle spirals inward when the first is larger.
        _startRadius = wholeOrFloat("maxRadius");
        _startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
        _endRadius = wholeOrFloat("minRadius");
        _endRadiusVar = floatOf(dictionary, "minRadiusVariance");
        _rotatePerSecond = wholeOrFloat("rotatePerSecond");
        _rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = floatOf(dictionary, "particleLifespan");
    _lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // The births per second that just keep the pool full: 150 particles that live 3 seconds give
    // 50 a second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // An emitter that already has a batch node takes neither the texture nor the flip from the
    // file.
    if (_batchNode == nullptr) {
        _opacityModifyRGB = false;
        if (!loadTexture(dictionary, dirname)) {
            return false;
        }
        const Value& flipped = field(dictionary, "yCoordFlipped");
        // update multiplies vertical motion by this: 1 leaves it as it is, -1 mirrors it, and a
        // missing key counts as 1.
        _yCoordFlipped = flipped.isNull() ? 1 : flipped.asInt();
    }
    return true;
}

// Tries the named file first and turns to the embedded image only when that gives no texture.
// False makes the whole initialisation fail, but a list that yields no file and has no embedded
// data still succeeds.
bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname) {
    const std::string written = field(dictionary, "textureFileName").asString();
    FileUtils* files = FileUtils::getInstance();
    std::string name = written;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        // The texture lies beside the list whatever folder the editor wrote.
        if (!dirname.empty() && name.compare(0, slash + 1, dirname) != 0) {
            // With the folder "fx/", "art/spark.png" becomes "fx/spark.png", while "fx/spark.png"
            // is left alone.
            name = dirname + name.substr(slash + 1);
        }
    } else if (!dirname.empty() && !name.empty()) {
        name = dirname + name;
    }

    Texture2D* texture = nullptr;
    if (!name.empty()) {
        // The absolute-path test looks at the name as written, because the step above may have
        // turned it into a relative one: "/tmp/a.png" is "fx/a.png" by now. An empty result
        // refuses the list.
        const std::string confined = files->isAbsolutePath(written) ? "" : files->confinedResourcePath(name, dirname);
        if (confined.empty()) {
            log("ParticleSystem: refused the texture %s of %s: it lies outside the resources", written.c_str(),
                _plistFile.c_str());
            return false;
        }
        name = confined;
        const bool notify = files->isPopupNotify();
        // A missing file is an ordinary case here, since embedded data may follow, so the notice
        // is off for this one load and the caller's setting comes back afterwards.
        files->setPopupNotify(false);
        texture = Director::getInstance()->getTextureCache()->addImage(name);
        files->setPopupNotify(notify);
    }
    if (texture != nullptr) {
        setTexture(texture);
        return true;
    }
    const std::string packed = field(dictionary, "textureImageData").asString();
    if (packed.empty()) {
        // Drawn without a texture: nothing shows, as a list that names none asks.
        return true;
    }
    // Keyed by the list as well: lists that name the same missing file each keep their own
    // picture, and a file of that name found later is not shadowed by it.
    return loadEmbeddedTexture(packed, _plistFile + "#" + written);
}

// Undoes the packing layer by layer: base64 text, compressed bytes, an encoded image, then a
// texture cached under the key. Each buffer is freed once the next stage is done with it, on
// failure as well.
bool ParticleSystem::loadEmbeddedTexture(const std::string& packed, const std::string& key) {
    unsigned char* decoded = nullptr;
    // The decoder takes an unsigned int length, so a longer text is cut to the largest such value
    // instead of wrapping to a small one.
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(packed.data()),
                     static_cast<unsigned int>(std::min<std::size_t>(packed.size(), std::numeric_limits<unsigned int>::max())),
                     &decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        std::free(decoded);
        log("ParticleSystem: the embedded image of %s is not base64", _plistFile.c_str());
        return false;
    }
    unsigned char* inflated = nullptr;
    const ssize_t inflatedLength =
        ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated, 256 * 1024, kMaxEmbeddedImageBytes);
    std::free(decoded);
    if (inflated == nullptr || inflatedLength <= 0) {
        log("ParticleSystem: the embedded image of %s does not unpack (damaged, or over %zd bytes)",
            _plistFile.c_str(), kMaxEmbeddedImageBytes);
        return false;
    }
    auto* image = new (std::nothrow) Image();
    const bool decodedImage = image != nullptr && image->initWithImageData(inflated, inflatedLength);
    std::free(inflated);
    Texture2D* texture =
        decodedImage ? Director::getInstance()->getTextureCache()->addImage(image, key) : nullptr;
    if (image != nullptr) {
        // Gives up this function's own reference to the image, whether or not a texture came of
        // it.
        image->release();
    }
    if (texture == nullptr) {
        log("ParticleSystem: the embedded image of %s is not an image that can be shown", _plistFile.c_str());
        return false;
    }
    setTexture(texture);
    return true;
}

// Emission

bool ParticleSystem::addParticle() {
    if (_particleCount == _totalParticles) {
        return false;
    }
    // The slot just past the live ones is free; the count takes it in once it is filled.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(tParticle* particle) {
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    particle->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    particle->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    const Color4F start = clampedColor(_startColor, _startColorVar);
    const Color4F end = clampedColor(_endColor, _endColorVar);
    particle->color = start;
    // Change per second: red going from 1 to 0 over 2 seconds gives -0.5. A life of 0 makes these
    // quotients infinite or NaN, but update drops such a particle before it reads them.
    particle->deltaColor.r = (end.r - start.r) / particle->timeToLive;
    particle->deltaColor.g = (end.g - start.g) / particle->timeToLive;
    particle->deltaColor.b = (end.b - start.b) / particle->timeToLive;
    particle->deltaColor.a = (end.a - start.a) / particle->timeToLive;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    particle->size = startSize;
    // The marker is compared with the base value, before any variance, and when it matches no end
    // size is drawn.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / particle->timeToLive;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / particle->timeToLive;

    // Records where the emitter is at birth, in world space for FREE and in its parent's space for
    // RELATIVE. GROUPED sets nothing, as update does not read startPos in that mode.
    if (_positionType == PositionType::FREE) {
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        particle->startPos = _position;
    }

    // The launch direction in gravity mode, and the starting angle on the circle in radius mode.
    const float angle = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * randomMinus1To1();
        particle->velocity = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        particle->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        particle->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        if (_rotationIsDir) {
            // Replaces the start spin drawn above, while deltaRotation still applies. The minus
            // turns atan2's counter-clockwise angle into a clockwise one: a velocity of (0, 100)
            // gives -90 degrees.
            particle->rotation = -std::atan2(particle->velocity.y, particle->velocity.x) * kRadiansToDegrees;
        }
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        particle->radius = startRadius;
        // Both radii are drawn before the marker is tested, so the number of random draws does not
        // depend on it.
        particle->deltaRadius = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS
                                    ? 0.0f
                                    : (endRadius - startRadius) / particle->timeToLive;
        particle->orbitAngle = angle;
        particle->angularSpeed = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    // The pool is not emptied here: a life of 0 makes the next update drop these particles. The
    // index is a member, and update sets it back to 0 before its own loop.
    for (_particleIdx = 0; _particleIdx < _particleCount; ++_particleIdx) {
        _particles[_particleIdx].timeToLive = 0.0f;
    }
}

// Simulation

void ParticleSystem::update(float dt) {
    // A rate of 0 stops the emission and the duration clock together, and it must not reach the
    // division below.
    if (_active && _emissionRate != 0.0f) {
        // Seconds per particle: 50 a second gives 0.02, so a step of 0.05 from an empty counter
        // emits two and carries 0.01 over.
        const float rate = 1.0f / _emissionRate;
        // Time owed only while there is room, so a pool that frees up does not burst.
        if (_particleCount < _totalParticles) {
            _emitCounter += dt;
        }
        while (_particleCount < _totalParticles && _emitCounter > rate) {
            addParticle();
            _emitCounter -= rate;
        }
        _elapsed += dt;
        // Reaching the duration ends only the emission; particles already alive play out their
        // lives.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) {
            _active = false;
            _elapsed = _duration;
            _emitCounter = 0.0f;
        }
    }

    _particleIdx = 0;
    Vec2 reference;
    // Taken once per step and in the same space as startPos, so that their difference is how far
    // the emitter has moved since a particle's birth.
    if (_positionType == PositionType::FREE) {
        reference = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        reference = _position;
    }

    // The index advances only past a live particle. After a death the slot holds the former last
    // particle, which still needs its step in this pass.
    while (_particleIdx < _particleCount) {
        tParticle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0.0f) {
            if (_emitterMode == Mode::GRAVITY) {
                // A particle exactly at the origin has no outward direction, so only gravity acts
                // on it.
                const Vec2 radial = (p->pos.x != 0.0f || p->pos.y != 0.0f) ? p->pos.getNormalized() : Vec2::ZERO;
                // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
                const Vec2 tangential(-radial.y, radial.x);
                const float ax = radial.x * p->radialAccel + tangential.x * p->tangentialAccel + _gravity.x;
                const float ay = radial.y * p->radialAccel + tangential.y * p->tangentialAccel + _gravity.y;
                // The velocity changes first and the move below uses the new value; the other
                // order would alter every path.
                p->velocity.x += ax * dt;
                p->velocity.y += ay * dt;
                // The flip mirrors the vertical motion only.
                p->pos.x += p->velocity.x * dt;
                p->pos.y += p->velocity.y * dt * static_cast<float>(_yCoordFlipped);
            } else {
                p->orbitAngle += p->angularSpeed * dt;
                p->radius += p->deltaRadius * dt;
                // The minus signs put the particle opposite its angle: angle 0 with radius 10
                // gives x = -10.
                p->pos.x = -std::cos(p->orbitAngle) * p->radius;
                p->pos.y = -std::sin(p->orbitAngle) * p->radius * static_cast<float>(_yCoordFlipped);
            }
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPosition = p->pos;
            // If the emitter went from x = 100 to 130 since the birth, the difference is 30, and
            // taking it off cancels the emitter's move.
            if (_positionType != PositionType::GROUPED) {
                // The particle stays where it was born while the emitter moves.
                newPosition.x -= reference.x - p->startPos.x;
                newPosition.y -= reference.y - p->startPos.y;
            }
            if (_batchNode != nullptr) {
                newPosition += _position;
            }
            updateQuadWithParticle(p, newPosition);
            ++_particleIdx;
        } else {
            // Saved before the copy below overwrites it, then given to the vacated last slot, so
            // no two slots share a quad. With four alive and slot 1 dying, slot 1 takes over quad
            // 3 and slot 3 gets quad 1.
            const std::uint32_t deadAtlasIndex = p->atlasIndex;
            if (_particleIdx != _particleCount - 1) {
                *p = _particles[_particleCount - 1];
            }
            if (_batchNode != nullptr) {
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(deadAtlasIndex));
                _particles[_particleCount - 1].atlasIndex = deadAtlasIndex;
            }
            --_particleCount;
            if (_particleCount == 0 && _autoRemoveOnFinish) {
                unscheduleUpdate();
                // May destroy this emitter: nothing of it is touched afterwards.
                removeFromParentAndCleanup(true);
                return;
            }
        }
    }
    _transformSystemDirty = false;
    // A hidden emitter goes on simulating but skips this hook, and so does a batched one.
    if (_visible && _batchNode == nullptr) {
        postStep();
    }
}

// A step of no time: live particles neither move nor age, but their quads are written again, and
// particles whose life is already 0 are dropped, as after resetSystem.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

// Empty here, like postStep, so the base class simulates without drawing; a subclass writes its
// quads in this hook and finishes the step in the other.
void ParticleSystem::updateQuadWithParticle(tParticle* /*particle*/, const Vec2& /*newPosition*/) {}

void ParticleSystem::postStep() {}

// Lifecycle

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Lower priorities run first, so the emitter updates after nodes at the default 0 and sees the
    // positions they set in the same frame.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Texture and blending

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) {
        return;
    }
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
    // The fitting blend depends on whether the new texture's colours are premultiplied by alpha.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc.src == BlendFunc::ADDITIVE.src && _blendFunc.dst == BlendFunc::ADDITIVE.dst;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::updateBlendFunc() {
    if (_texture == nullptr) {
        return;
    }
    _opacityModifyRGB = false;
    // Only the default premultiplied pair is adjusted; another pair chosen by a file or a caller
    // stays. For a premultiplied texture, opacity must scale the colour as well, which the flag
    // asks for; for a straight-alpha one, the blend itself changes.
    if (_blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src && _blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // Stored without a retain, so the batch node must stay alive while it is set here. Joining one
    // needs an existing pool, whose slot i is then tied to quad i.
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particles[i].atlasIndex = static_cast<std::uint32_t>(i);
        }
    }
}

// Transform changes

void ParticleSystem::setScale(float scale) {
    // Marks the transform as changed until update clears the flag at the end of its step; the
    // other setters below do the same.
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

void ParticleSystem::setScaleX(float scaleX) {
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

}  // namespace kumo
