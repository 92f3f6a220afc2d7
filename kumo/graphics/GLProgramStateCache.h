#pragma once
// Keeps exactly one program state per program, so every node drawing with a program shares
// its state. Main thread only.

#include <unordered_map>

namespace kumo {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    /// Releases every stored state; states that others retain live on.
    static void destroyInstance();

    /// The program's state, made (and retained by the cache) on first request; null when it
    /// cannot be made.
    GLProgramState* getGLProgramState(GLProgram* glprogram);

    /// Releases every stored state.
    void removeAllGLProgramState();
    /// The program has been built since its state was made: the stored state (if any) takes
    /// the program's uniforms and attributes afresh. Values set on it before are dropped.
    void reloadGLProgramState(GLProgram* glprogram);

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();

    static GLProgramStateCache* s_instance;

    // Keyed by the whole pointer; each state retains its program, so no key is reused while
    // it is stored.
    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace kumo
