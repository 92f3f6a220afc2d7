#pragma once
// Turns the render commands queued during a scene visit into GL draw calls, once a frame.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/RenderQueue.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace kumo {

class GLProgramState;
class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

/// Nodes queue commands into the current queue while the scene is visited; a quad command's
/// quads are moved to world space on the CPU as it is queued. `render` then sorts every queue
/// by global order and walks the main queue: the quads of consecutive quad commands are
/// uploaded together and drawn with one glDrawElements per run of equal non-zero material ids;
/// every other command first pushes the pending quads out. A group command's nested queue is
/// drawn where it stands.
///
/// Owned by the director; main thread only.
class Renderer {
public:
    /// Quads one upload holds: 6 indices each must stay within 16-bit index values.
    static constexpr int VBO_SIZE = 10922;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Builds the index array and the GL buffers; until then frames draw nothing. Needs the
    /// GL context current and the configuration's GPU capabilities gathered.
    void initGLView();

    /// Queues into the current queue (the last pushed group, or the main queue). A quad
    /// command has its quads moved to world space here, while its node's memory is still in
    /// the cache, and its texture, blend pair and program state noted: what is drawn is what
    /// the command held when it was queued, and a command queued twice in a frame (a node
    /// drawn into a render texture, then on the screen) is drawn both ways.
    void addCommand(RenderCommand* command) {
        RenderQueue* queue = _currentQueue != nullptr ? _currentQueue : &currentQueue();
        if (command->getType() == RenderCommand::Type::QUAD_COMMAND) {
            stageQuadCommand(queue, command);
        } else {
            pushCommand(queue, command);
        }
    }
    /// Makes a group's queue current; popGroup returns to the one before. The main queue is
    /// never popped.
    void pushGroup(int renderQueueID);
    void popGroup();
    /// A new empty queue's id; used by the group-command manager.
    int createRenderQueue();

    /// Draws the frame's commands (once initGLView has run) and always empties every queue:
    /// commands live only for the frame they were queued in.
    void render();

    /// Whether a box of `size` under `transform` can be seen in the director's window.
    /// Touching the window's edge from outside is not seen. Inline: every drawn sprite asks.
    bool checkVisibility(const Mat4& transform, const Size& size) const {
        const Size& winSize = Director::getInstance()->getWinSize();
        const float halfWinWidth = winSize.width / 2;
        const float halfWinHeight = winSize.height / 2;

        const float hw = size.width / 2;
        const float hh = size.height / 2;
        // The box's centre under the transform (z = 0, w = 1), summed as Mat4::transformPoint does.
        const float* m = transform.m;
        const float dx = ((m[0] * hw + m[4] * hh) + m[8] * 0.0f) + m[12] - halfWinWidth;
        const float dy = ((m[1] * hw + m[5] * hh) + m[9] * 0.0f) + m[13] - halfWinHeight;

        const float extentX = std::max(std::fabs(hw * m[0] + hh * m[4]), std::fabs(hw * m[0] - hh * m[4]));
        const float extentY = std::max(std::fabs(hw * m[1] + hh * m[5]), std::fabs(hw * m[1] - hh * m[5]));

        return std::fabs(dx) - extentX < halfWinWidth && std::fabs(dy) - extentY < halfWinHeight;
    }

    /// Draw calls and indices drawn in the last rendered frame, own draws of commands included.
    ssize_t getDrawnBatches() const { return _drawnBatches; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    /// Clears the depth buffer the first time a frame asks. The director clears only the
    /// colour buffer, since a 2D frame tests no depth: a command that turns the depth test
    /// on calls this first. The frame ends when render() has drawn it.
    void prepareDepthBuffer();

protected:
    /// A quad command's quads that sit in the vertex array: all of them, or, for a command
    /// bigger than the array, the part that went into this upload.
    /// A run of queued commands of one material (or one command of material 0), drawn with
    /// the material its first command had when it was queued.
    struct BatchedQuads {
        std::int32_t material;  // in _stagedMaterials
        std::uint32_t materialID;
        int quadCount;
    };
    /// What a quad command's material was when it was queued: applied when a run starts with
    /// it, in place of the command's own (which may have changed since).
    struct StagedMaterial {
        GLProgramState* programState;
        GLuint textureID;
        BlendFunc blendFunc;
        // In _stagedModelViews; -1 when the program reads no model-view matrix.
        std::int32_t modelView;
    };

    /// The queue of the last pushed group (the main queue when none is pushed).
    RenderQueue& currentQueue() { return _renderGroups[static_cast<std::size_t>(_groupStack.back())]; }
    /// The queue with this id, or null when there is none (yet).
    RenderQueue* existingQueue(int renderQueueID);
    void visitRenderQueue(const RenderQueue& queue);
    /// Queues a quad command with its quads moved to world space.
    void stageQuadCommand(RenderQueue* queue, RenderCommand* command);
    /// Queues any other command. Not inline: a node's draw stays small.
    void pushCommand(RenderQueue* queue, RenderCommand* command);
    /// Notes the command's material as it is now; returns its index in _stagedMaterials.
    /// Commands of one material in a row share one record unless the program reads the
    /// model-view matrix.
    std::int32_t stageMaterial(const QuadCommand& command);
    /// Binds the texture, sets the blend pair and applies the program state of a record.
    void useStagedMaterial(std::int32_t material);
    /// Batches a command whose quads were staged as it was queued.
    void batchStaged(const RenderQueue::StagedQuads& staged);
    /// Batches the `length` entries of a run of one-quad commands (see
    /// RenderQueue::StagedQuads) from `start`; returns the index after the run.
    ssize_t batchStagedRun(const RenderQueue& queue, ssize_t start, ssize_t length);
    /// Copies the command's quads into the vertex array, in world space, drawing what is
    /// batched whenever the array is full.
    void batchQuadCommand(QuadCommand* command);
    /// Appends `count` quads to the batch, moved by `modelView`, or, when it is null, staged
    /// quads taken as they are, to be drawn with `material`; draws what is batched whenever
    /// the array is full.
    void appendQuads(std::int32_t material, const V3F_C4B_T2F_Quad* source, ssize_t count,
                     std::uint32_t materialID, const Mat4* modelView);
    void batchMeshCommand(MeshCommand* command);
    /// Uploads the batched quads and draws them, one call per run of one material.
    void drawBatchedQuads();
    /// The upload half of drawBatchedQuads; leaves the buffers bound for drawing.
    void uploadBatchedQuads();
    /// The drawing half: runs, counters, unbinding, and an empty batch afterwards.
    void drawBatchedRuns();
    /// Draws the pending quads and forgets the material and mesh state in force.
    void flush();
    void clean();
    void convertToWorldCoordinates(V3F_C4B_T2F_Quad* quads, ssize_t quantity,
                                   const Mat4& modelView);
    /// Copies `quantity` quads from `from` to `to` (which may be the same), moved to world space.
    static void copyToWorldCoordinates(const V3F_C4B_T2F_Quad* from, V3F_C4B_T2F_Quad* to,
                                       ssize_t quantity, const Mat4& modelView);

    void setupIndices();
    void setupVBOAndVAO();
    void setupVBO();
    void drawQuadRun(int start, int count);
    /// Adds `quadCount` quads, already in place, to the batch and its runs. Neighbours of one
    /// material join a run here, so drawing does not revisit each command.
    void joinBatch(std::int32_t material, std::uint32_t materialID, int quadCount) {
        if (materialID != 0 && !_batchedQuadCommands.empty() && _batchedQuadCommands.back().materialID == materialID) {
            _batchedQuadCommands.back().quadCount += quadCount;
        } else {
            _batchedQuadCommands.push_back({material, materialID, quadCount});
        }
        _numberQuads += quadCount;
    }
    /// Where the batch's quads go when they cannot be uploaded from the staging array: the
    /// vertex array, holding the quads batched so far.
    V3F_C4B_T2F_Quad* takeQuadsIntoArray();

    std::deque<int> _groupStack;
    // A deque: a queue made while another is walked must not move the one being walked.
    std::deque<RenderQueue> _renderGroups;
    // currentQueue() kept at hand for addCommand (a deque's elements never move); null when
    // the pushed group's queue did not exist yet when it was pushed.
    RenderQueue* _currentQueue = nullptr;

    std::uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchedQuads> _batchedQuadCommands;
    // The frame's materials as queued (see StagedMaterial), and the model-view matrices of
    // those whose program reads one.
    std::vector<StagedMaterial> _stagedMaterials;
    std::vector<Mat4> _stagedModelViews;

    std::array<V3F_C4B_T2F_Quad, VBO_SIZE> _quads{};
    // The frame's staged quads, in world space: the first _stagedCount are in use. The vector
    // only grows, so a frame reuses the last one's storage without clearing it.
    std::vector<V3F_C4B_T2F_Quad> _stagedQuads;
    ssize_t _stagedCount = 0;
    // _stagedQuads.size(), kept at hand for every staging.
    ssize_t _stagedRoom = 0;
    // Set while the batch is a stretch of the staging array (nothing copied into _quads).
    const V3F_C4B_T2F_Quad* _directQuads = nullptr;
    std::array<GLushort, INDEX_VBO_SIZE> _indices{};

    GLuint _quadVAO = 0;
    std::array<GLuint, 2> _buffersVBO{};  // [0] vertices, [1] indices
    // The drawing path chosen when the buffers were made: with a VAO, or attribute pointers
    // set before each draw.
    bool _usesVAO = false;

    int _numberQuads = 0;
    bool _glViewAssigned = false;
    bool _depthClearedThisFrame = false;

    ssize_t _drawnBatches = 0;
    ssize_t _drawnVertices = 0;

    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace kumo
