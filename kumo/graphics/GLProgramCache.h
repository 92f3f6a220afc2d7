#pragma once
// The process-wide registry of the engine's eighteen built-in shader programs, compiled and
// linked together on first use and kept under fixed names. Main thread, GL context current.

#include "kumo/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace kumo {

class GLProgram;

class GLProgramCache : public Ref {
public:
    /// Number of built-in programs (types 0 to 17).
    static constexpr int BUILTIN_PROGRAM_COUNT = 18;

    /// The cache; the first call builds every built-in program.
    static GLProgramCache* getInstance();
    /// Releases the cache and its programs (programs others retain live on).
    static void destroyInstance();

    ~GLProgramCache() override;

    /// Builds every built-in program and stores it under its name. A program that does not
    /// compile or link on this GL is logged and left out.
    void loadDefaultGLPrograms();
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
};

}  // namespace kumo
