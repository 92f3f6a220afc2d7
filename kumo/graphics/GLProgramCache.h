#pragma once
// The process-wide registry of the engine's eighteen built-in shader programs, compiled and
// linked together on first use and kept under fixed names. Main thread.
//
// Asked before any GL context is current (a node made before its window), the cache holds
// the programs unbuilt under their names, so the nodes keep the very objects that are built
// in place once a context is there: at the next request, or when the director gets its view.

#include "kumo/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace kumo {

class GLProgram;

class GLProgramCache : public Ref {
public:
    /// Number of built-in programs (types 0 to 17).
    static constexpr int BUILTIN_PROGRAM_COUNT = 18;

    /// The cache; the first call builds every built-in program, or, without a current GL
    /// context, holds them to be built by the first call made with one.
    static GLProgramCache* getInstance();
    /// Builds the programs that wait for a GL context, when one is current now; nothing when
    /// there is no cache or nothing waits.
    static void buildWaitingPrograms();
    /// Releases the cache and its programs (programs others retain live on).
    static void destroyInstance();

    ~GLProgramCache() override;

    /// Builds every built-in program and stores it under its name. A program that does not
    /// compile or link on this GL is logged and left out. Without a current GL context the
    /// programs are stored unbuilt and wait for one (isWaitingForContext).
    void loadDefaultGLPrograms();
    /// The programs are stored but not built: no GL context was current yet.
    bool isWaitingForContext() const { return _waitingForContext; }
    /// Compiles, links and looks up the built-ins of `program` as built-in `type`. False for
    /// a type outside 0 to 17, or when the program does not compile or link.
    bool loadDefaultGLProgram(GLProgram* program, int type);

    /// The program under `key`, not retained for the caller; null when there is none.
    GLProgram* getGLProgram(const std::string& key) const;

    /// The name a built-in type is stored under; null outside 0 to 17.
    static const char* builtinProgramName(int type);

    GLProgramCache(const GLProgramCache&) = delete;
    GLProgramCache& operator=(const GLProgramCache&) = delete;

protected:
    GLProgramCache();

    static GLProgramCache* s_sharedGLProgramCache;

    // One reference held per program.
    std::unordered_map<std::string, GLProgram*> _programs;
    bool _waitingForContext = false;
};

}  // namespace kumo
