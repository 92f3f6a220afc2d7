#include "kumo/graphics/Renderer.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/BatchCommand.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/GroupCommand.h"
#include "kumo/graphics/GroupCommandManager.h"
#include "kumo/graphics/MeshCommand.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/graphics/QuadIndices.h"
#include "kumo/platform/Configuration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kumo {
namespace {

constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);
constexpr int kIndicesPerQuad = 6;

// One matrix column, or one vertex's four results, in a 128-bit register.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 loadColumn(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Copies and transforms in one pass, the matrix's columns loaded once: the same sums in the
// same order as Mat4::transformPoint, so the same bits. Inlined where each sprite is staged.
[[gnu::always_inline]] inline void placeQuads(const V3F_C4B_T2F_Quad* from, V3F_C4B_T2F_Quad* to, ssize_t quantity,
                                              const Mat4& modelView) {
    const Float4 c0 = loadColumn(modelView.m);
    const Float4 c1 = loadColumn(modelView.m + 4);
    const Float4 c2 = loadColumn(modelView.m + 8);
    const Float4 c3 = loadColumn(modelView.m + 12);
    static_assert(offsetof(V3F_C4B_T2F, colors) == 3 * sizeof(float) && offsetof(V3F_C4B_T2F, texCoords) == 16);
    const auto place = [&](const V3F_C4B_T2F& in, V3F_C4B_T2F& out) {
        Float4 p = c0 * in.vertices.x + c1 * in.vertices.y + c2 * in.vertices.z + c3;
        // The colour's bytes ride in the fourth lane, so that one store writes the position
        // and the colour (read first: `in` may be `out`).
        float colourBits;
        std::memcpy(&colourBits, &in.colors, sizeof colourBits);
        Tex2F texCoords = in.texCoords;
        p[3] = colourBits;
        std::memcpy(static_cast<void*>(&out), &p, sizeof p);
        out.texCoords = texCoords;
    };
    for (ssize_t i = 0; i < quantity; ++i) {
        const V3F_C4B_T2F_Quad& in = from[i];
        V3F_C4B_T2F_Quad& out = to[i];
        place(in.tl, out.tl);
        place(in.bl, out.bl);
        place(in.tr, out.tr);
        place(in.br, out.br);
    }
}

const GLvoid* bufferOffset(std::size_t bytes) {
    return reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(bytes));
}

// Position, colour and texture coordinates of the bound vertex buffer at the engine's fixed
// attribute locations.
void setQuadAttribPointers() {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          bufferOffset(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          bufferOffset(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          bufferOffset(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace

Renderer::Renderer() {
    _groupStack.push_back(0);
    _renderGroups.emplace_back();
    _currentQueue = &_renderGroups.front();
    _batchedQuadCommands.reserve(64);
    _groupCommandManager = new GroupCommandManager(this);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    // Group commands may outlive the renderer; they keep the manager, not its queues.
    _groupCommandManager->detachRenderer();
    _groupCommandManager->release();

    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO.data());
        if (_usesVAO) {
            glDeleteVertexArraysOES(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    if (_glViewAssigned) {
        return;  // the buffers exist; making them again would leak the old ones
    }
    setupIndices();
    _usesVAO = Configuration::getInstance()->supportsShareableVAO();
    if (_usesVAO) {
        setupVBOAndVAO();
    } else {
        setupVBO();
    }
    _glViewAssigned = true;
}

void Renderer::setupIndices() { fillQuadIndices(_indices.data(), VBO_SIZE); }

void Renderer::setupVBOAndVAO() {
    glGenVertexArraysOES(1, &_quadVAO);
    GL::bindVAO(_quadVAO);

    glGenBuffers(2, _buffersVBO.data());
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quads), _quads.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    setQuadAttribPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices.data(), GL_STATIC_DRAW);

    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    glGenBuffers(2, _buffersVBO.data());
    GL::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quads), _quads.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::pushGroup(int renderQueueID) {
    _groupStack.push_back(renderQueueID);
    _currentQueue = existingQueue(renderQueueID);
}

void Renderer::popGroup() {
    // An unbalanced pop must not leave the renderer without a current queue.
    if (_groupStack.size() > 1) {
        _groupStack.pop_back();
        _currentQueue = existingQueue(_groupStack.back());
    }
}

RenderQueue* Renderer::existingQueue(int renderQueueID) {
    if (renderQueueID < 0 || static_cast<std::size_t>(renderQueueID) >= _renderGroups.size()) {
        return nullptr;
    }
    return &_renderGroups[static_cast<std::size_t>(renderQueueID)];
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    if (_glViewAssigned) {
        _drawnBatches = 0;
        _drawnVertices = 0;
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(_renderGroups[0]);
        flush();
    }
    clean();
}

void Renderer::stageQuadCommand(RenderQueue* queue, RenderCommand* command) {
    auto* quadCommand = static_cast<QuadCommand*>(command);
    const V3F_C4B_T2F_Quad* source = quadCommand->getQuads();
    RenderQueue::StagedQuads staged;
    staged.first = _stagedCount;
    staged.count = source != nullptr ? std::max<ssize_t>(quadCommand->getQuadCount(), 0) : 0;
    staged.materialID = quadCommand->getMaterialID();
    const ssize_t needed = _stagedCount + staged.count;
    if (needed > _stagedRoom) {
        _stagedQuads.resize(static_cast<std::size_t>(std::max<ssize_t>(needed, 2 * _stagedRoom)));
        _stagedRoom = static_cast<ssize_t>(_stagedQuads.size());
    }
    placeQuads(source, _stagedQuads.data() + _stagedCount, staged.count, quadCommand->getModelView());
    _stagedCount = needed;
    // A command that continues a run is drawn with the run's material: nothing more to note.
    if (!queue->joinStaged(command, staged)) {
        staged.material = stageMaterial(*quadCommand);
        queue->startStaged(command, staged);
    }
}

void Renderer::pushCommand(RenderQueue* queue, RenderCommand* command) { queue->push_back(command); }

std::int32_t Renderer::stageMaterial(const QuadCommand& command) {
    GLProgramState* programState = command.getGLProgramState();
    const BlendFunc blendFunc = command.getBlendType();
    if (!_stagedMaterials.empty()) {
        const StagedMaterial& last = _stagedMaterials.back();
        if (last.modelView < 0 && last.programState == programState && last.textureID == command.getTextureID() &&
            last.blendFunc.src == blendFunc.src && last.blendFunc.dst == blendFunc.dst) {
            return static_cast<std::int32_t>(_stagedMaterials.size()) - 1;
        }
    }
    std::int32_t modelView = -1;
    const GLProgram* program = programState != nullptr ? programState->getGLProgram() : nullptr;
    if (program != nullptr && (program->getUniformFlags().usesMV || program->getUniformFlags().usesMVP)) {
        modelView = static_cast<std::int32_t>(_stagedModelViews.size());
        _stagedModelViews.push_back(command.getModelView());
    }
    _stagedMaterials.push_back({programState, command.getTextureID(), blendFunc, modelView});
    return static_cast<std::int32_t>(_stagedMaterials.size()) - 1;
}

void Renderer::useStagedMaterial(std::int32_t material) {
    if (material < 0) {
        return;  // an entry made outside the renderer, without a record
    }
    const StagedMaterial& staged = _stagedMaterials[static_cast<std::size_t>(material)];
    GL::bindTexture2D(staged.textureID);
    GL::blendFunc(staged.blendFunc.src, staged.blendFunc.dst);
    if (staged.programState != nullptr) {
        // A program that reads no model-view matrix is given one it ignores.
        staged.programState->apply(staged.modelView >= 0 ? _stagedModelViews[static_cast<std::size_t>(staged.modelView)]
                                                         : Mat4::IDENTITY);
    }
}

void Renderer::visitRenderQueue(const RenderQueue& queue) {
    // Size read on every step: a custom command may queue more while the frame is drawn.
    for (ssize_t i = 0; i < queue.size(); ++i) {
        RenderCommand* command = queue[i];
        // A staged quad command is not read at all: its entry holds what drawing needs.
        if (const RenderQueue::StagedQuads* staged = queue.stagedAt(i)) {
            if (staged->run > 1) {
                i = batchStagedRun(queue, i, staged->run) - 1;
                continue;
            }
            batchStaged(*staged);
            continue;
        }
        switch (command->getType()) {
            case RenderCommand::Type::QUAD_COMMAND:
                batchQuadCommand(static_cast<QuadCommand*>(command));
                break;
            case RenderCommand::Type::CUSTOM_COMMAND:
                flush();
                static_cast<CustomCommand*>(command)->execute();
                break;
            case RenderCommand::Type::BATCH_COMMAND:
                flush();
                static_cast<BatchCommand*>(command)->execute();
                break;
            case RenderCommand::Type::GROUP_COMMAND: {
                flush();
                const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
                // Queue 0 is the main queue, never a group's.
                if (id > 0 && static_cast<std::size_t>(id) < _renderGroups.size()) {
                    visitRenderQueue(_renderGroups[static_cast<std::size_t>(id)]);
                }
                break;
            }
            case RenderCommand::Type::MESH_COMMAND:
                batchMeshCommand(static_cast<MeshCommand*>(command));
                break;
            default:
                break;
        }
    }
}

void Renderer::batchStaged(const RenderQueue::StagedQuads& staged) {
    const V3F_C4B_T2F_Quad* source = _stagedQuads.data() + staged.first;
    // Most often its quads follow the batch's own in the staging array and fit.
    if (_directQuads != nullptr && source == _directQuads + _numberQuads && staged.count > 0 &&
        _numberQuads + staged.count <= VBO_SIZE && _lastBatchedMeshCommand == nullptr) {
        joinBatch(staged.material, staged.materialID, static_cast<int>(staged.count));
    } else {
        appendQuads(staged.material, source, staged.count, staged.materialID, nullptr);
    }
}

ssize_t Renderer::batchStagedRun(const RenderQueue& queue, ssize_t start, ssize_t length) {
    // The run's quads lie one after another, one a command, all of one material: as many as
    // the upload still holds join it at once, exactly as one by one. Where it is full (or
    // not yet started from the staging array) one command goes the common way.
    ssize_t index = start;
    const ssize_t end = start + length;
    while (index < end) {
        const RenderQueue::StagedQuads* staged = queue.stagedAt(index);
        const V3F_C4B_T2F_Quad* source = _stagedQuads.data() + staged->first;
        if (_directQuads != nullptr && source == _directQuads + _numberQuads && _numberQuads < VBO_SIZE &&
            _lastBatchedMeshCommand == nullptr) {
            const ssize_t taken = std::min<ssize_t>(end - index, VBO_SIZE - _numberQuads);
            joinBatch(staged->material, staged->materialID, static_cast<int>(taken));
            index += taken;
        } else {
            batchStaged(*staged);
            ++index;
        }
    }
    return end;
}

void Renderer::batchQuadCommand(QuadCommand* command) {
    const V3F_C4B_T2F_Quad* source = command->getQuads();
    const ssize_t count = source != nullptr ? std::max<ssize_t>(command->getQuadCount(), 0) : 0;
    appendQuads(stageMaterial(*command), source, count, command->getMaterialID(), &command->getModelView());
}

void Renderer::appendQuads(std::int32_t material, const V3F_C4B_T2F_Quad* source, ssize_t count,
                           std::uint32_t materialID, const Mat4* modelView) {
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
    ssize_t remaining = count;
    if (_numberQuads + remaining > VBO_SIZE) {
        drawBatchedQuads();
    }
    // A command bigger than the whole array goes in parts, one upload each.
    while (remaining > 0) {
        if (_numberQuads == VBO_SIZE) {
            drawBatchedQuads();
        }
        const int part = static_cast<int>(std::min<ssize_t>(remaining, VBO_SIZE - _numberQuads));
        if (modelView == nullptr && (_numberQuads == 0 || (_directQuads != nullptr && source == _directQuads + _numberQuads))) {
            // Staged quads that follow the batch's in the staging array: uploaded from there.
            if (_numberQuads == 0) {
                _directQuads = source;
            }
        } else {
            V3F_C4B_T2F_Quad* destination = takeQuadsIntoArray() + _numberQuads;
            if (modelView != nullptr) {
                copyToWorldCoordinates(source, destination, part, *modelView);
            } else {
                std::memcpy(destination, source, sizeof(V3F_C4B_T2F_Quad) * static_cast<std::size_t>(part));
            }
        }
        joinBatch(material, materialID, part);
        source += part;
        remaining -= part;
    }
}

V3F_C4B_T2F_Quad* Renderer::takeQuadsIntoArray() {
    if (_directQuads != nullptr) {
        std::memcpy(_quads.data(), _directQuads, sizeof(V3F_C4B_T2F_Quad) * static_cast<std::size_t>(_numberQuads));
        _directQuads = nullptr;
    }
    return _quads.data();
}

void Renderer::batchMeshCommand(MeshCommand* command) {
    drawBatchedQuads();
    _lastMaterialID = 0;
    if (_lastBatchedMeshCommand != nullptr &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->execute();
        return;
    }
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
    }
    command->preBatchDraw();
    command->execute();
    _lastBatchedMeshCommand = command;
}

void Renderer::convertToWorldCoordinates(V3F_C4B_T2F_Quad* quads, ssize_t quantity,
                                         const Mat4& modelView) {
    copyToWorldCoordinates(quads, quads, quantity, modelView);
}

void Renderer::copyToWorldCoordinates(const V3F_C4B_T2F_Quad* from, V3F_C4B_T2F_Quad* to,
                                      ssize_t quantity, const Mat4& modelView) {
    placeQuads(from, to, quantity, modelView);
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads < 1 || _batchedQuadCommands.empty()) {
        return;
    }
    uploadBatchedQuads();
    drawBatchedRuns();
}

void Renderer::uploadBatchedQuads() {
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _numberQuads;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // The buffer keeps the storage it was made with: new storage for every upload costs
    // the driver an allocation (zero-filled, fresh pages) each time, and the vertices of a
    // draw are read when it is issued here.
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _directQuads != nullptr ? _directQuads : _quads.data());
    if (_usesVAO) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::bindVAO(_quadVAO);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }
}

void Renderer::drawBatchedRuns() {
    std::uint32_t previous = _lastMaterialID;
    int start = 0;
    int count = 0;
    for (const BatchedQuads& batched : _batchedQuadCommands) {
        const std::uint32_t materialID = batched.materialID;
        if (materialID != previous || materialID == 0) {
            if (count > 0) {
                drawQuadRun(start, count);
                start += count;
                count = 0;
            }
            useStagedMaterial(batched.material);
            _lastMaterialID = materialID;
        }
        count += batched.quadCount;
        previous = materialID;
    }
    if (count > 0) {
        drawQuadRun(start, count);
    }

    if (_usesVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    _directQuads = nullptr;
}

void Renderer::drawQuadRun(int start, int count) {
    const int indexCount = count * kIndicesPerQuad;
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT,
                   bufferOffset(static_cast<std::size_t>(start) * kIndicesPerQuad * sizeof(GLushort)));
    _drawnBatches += 1;
    _drawnVertices += indexCount;
}

void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialID = 0;
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::prepareDepthBuffer() {
    if (_depthClearedThisFrame) {
        return;
    }
    // A clear writes only what the depth mask lets through.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    if (depthWrites == GL_FALSE) {
        glDepthMask(GL_TRUE);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    if (depthWrites == GL_FALSE) {
        glDepthMask(GL_FALSE);
    }
    _depthClearedThisFrame = true;
}

void Renderer::clean() {
    _depthClearedThisFrame = false;
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    _directQuads = nullptr;
    // A frame far smaller than the staging storage gives back what an earlier peak took
    // (a burst of particles must not keep its memory for the rest of the game).
    const std::size_t keep = std::max<std::size_t>(2 * static_cast<std::size_t>(_stagedCount), VBO_SIZE);
    if (_stagedQuads.size() > 4 * keep) {
        _stagedQuads.resize(keep);
        _stagedQuads.shrink_to_fit();
        _stagedRoom = static_cast<ssize_t>(_stagedQuads.size());
    }
    _stagedCount = 0;
    // Like the queues, they keep their storage: a record is smaller than a queue's entry.
    _stagedMaterials.clear();
    _stagedModelViews.clear();
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

}  // namespace kumo
