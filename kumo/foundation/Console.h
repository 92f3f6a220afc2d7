#pragma once

#include "kumo/foundation/Ref.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/select.h>
#include <thread>
#include <vector>

namespace kumo {

/// The debug console: a table of text commands for a remote debugging connection and a
/// queue of log lines to forward to it. No transport exists: no socket is opened and no
/// console thread runs, so nothing reaches the commands from outside the process. A
/// command writes its answer to the descriptor it is given.
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    /// Most log lines waiting to be forwarded; the oldest go first when more arrive.
    static constexpr std::size_t MAX_DEBUG_MESSAGES = 1024;
    /// Longest text one send writes.
    static constexpr std::size_t MAX_SEND_LENGTH = 16386;
    /// Longest file name the upload command takes.
    static constexpr std::size_t MAX_UPLOAD_NAME_LENGTH = 511;

    /// Enters the commands and takes the writable path.
    Console();
    ~Console() override;

    /// Keeps a copy of the line for the connection when forwarding is on; otherwise
    /// nothing. Safe from any thread.
    void log(const char* text);

    /// The commands, ordered by name.
    const std::map<std::string, Command>& getCommands() const { return _commands; }

    /// Runs a command line ("name args") with `fd` as the connection. False when the
    /// line names no command.
    bool executeCommand(int fd, const std::string& line);

    bool isForwardingDebugMessages() const;
    std::size_t getDebugMessageCount() const;
    /// Takes the waiting lines out of the queue, oldest first.
    std::vector<std::string> takeDebugMessages();

    bool isRunning() const { return _running; }
    const std::string& getWritablePath() const { return _writablePath; }

    // The console that receives every kumo::log line. Attaching and detaching are safe
    // against log lines from other threads: a detached console receives nothing more.

    static void attachToLog(Console* console);
    /// Nothing when another console is attached.
    static void detachFromLog(Console* console);
    /// Passes the line to the attached console, if any.
    static void forwardLog(const char* text);

    // Utilities of the connection.

    /// Formats like printf (at most MAX_SEND_LENGTH bytes) and writes the text to fd.
    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Reads up to a line feed (not kept), one byte at a time, at most maxLength bytes.
    /// False on end of input before a line feed, on a read error or on a longer line.
    static bool readLine(int fd, std::string* line, std::size_t maxLength);
    /// The words of the text between blanks; empty words are dropped.
    static std::vector<std::string> split(const std::string& text, char separator = ' ');
    /// A decimal number, optionally signed, with an optional fraction.
    static bool isNumber(const std::string& text);

private:
    void addCommand(const std::string& name, const std::string& help,
                    std::function<void(int fd, const std::string& args)> callback);

    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTexture(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);

    /// Runs the function on the main thread, in the director's next scheduler step.
    static void performInMainThread(const std::function<void()>& function);

    std::vector<int> _fds;
    std::thread _thread;
    fd_set _read_set;
    bool _running = false;
    bool _endThread = false;
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    bool _sendDebugStrings = false;
    mutable std::mutex _DebugStringsMutex;
    std::deque<std::string> _DebugStrings;
    int _touchId = 0;
};

}  // namespace kumo
