#pragma once
// Turns the render commands queued during a scene visit into GL draw calls, once a frame.

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/RenderQueue.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace kumo {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

/// Nodes queue commands into the current queue while the scene is visited; `render` then
/// sorts every queue by global order and walks the main queue. The quads of consecutive quad
/// commands are copied into one vertex array, moved to world space on the CPU and drawn with
/// one glDrawElements per run of equal non-zero material ids; every other command first
/// pushes the pending quads out. A group command's nested queue is drawn where it stands.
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

    /// Queues into the current queue (the last pushed group, or the main queue).
    void addCommand(RenderCommand* command);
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
    /// Touching the window's edge from outside is not seen.
    bool checkVisibility(const Mat4& transform, const Size& size) const;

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
    /// A run of queued commands of one material (or one command of material 0), drawn from
    /// the first command's material.
    struct BatchedQuads {
        QuadCommand* command;
        std::uint32_t materialID;
        int quadCount;
    };

    void visitRenderQueue(const RenderQueue& queue);
    /// Copies the command's quads into the vertex array, in world space, drawing what is
    /// batched whenever the array is full.
    void batchQuadCommand(QuadCommand* command);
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

    std::deque<int> _groupStack;
    // A deque: a queue made while another is walked must not move the one being walked.
    std::deque<RenderQueue> _renderGroups;

    std::uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchedQuads> _batchedQuadCommands;

    std::array<V3F_C4B_T2F_Quad, VBO_SIZE> _quads{};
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
