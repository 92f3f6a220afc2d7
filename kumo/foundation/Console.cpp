/*
 * Runs text commands against the engine, writes the replies to a file descriptor, and queues log
 * lines for a sender to collect. executeCommand cuts a line into name and arguments and calls the
 * matching callback in _commands, which the constructor fills with the built-in ones. Many
 * callbacks pass a closure to the Director's scheduler through performInMainThread, so their
 * output can come after executeCommand has returned. Log text goes from forwardLog to the one
 * attached console and waits in _DebugStrings for takeDebugMessages. forwardLog takes
 * s_logConsoleMutex first and the console's _DebugStringsMutex second; keep that order.
 */
#include "kumo/foundation/Console.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Base64.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/KumoVersion.h"
#include "kumo/scene/nodes/Scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace kumo {

namespace {

const char* const kDirectorHelp =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char* const kTouchHelp =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

// Closures that print send this themselves as their last output, since they may run after the
// command has returned.
const char* const kPrompt = "> ";

// Characters that could leave the writable directory or confuse a file system.
const char kInvalidFilenameChars[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t'};

// Guards s_logConsole, which is null while no console is attached. The pointer does not own the
// console.
std::mutex s_logConsoleMutex;
Console* s_logConsole = nullptr;

// Repeats until the whole range is out, because one call may accept only part: if 40 of 100 bytes
// go, the next round starts at byte 40 with 60 left. Any error but an interruption ends it
// silently, so callers never learn that output was lost.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        // A socket closed by the peer must not raise SIGPIPE; a pipe or file has no send.
        ssize_t written = ::send(fd, data, length, MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK) {
            written = ::write(fd, data, length);
        }
        if (written < 0) {
            // Interrupted before anything was written, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (written == 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// One byte from fd, retrying interrupted reads: 1 read, 0 end of input, -1 error.
int readByte(int fd, char* byte) {
    for (;;) {
        const ssize_t n = ::read(fd, byte, 1);
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

// Up to `count` bytes, fewer only at the end of input.
std::size_t readFully(int fd, char* buffer, std::size_t count) {
    // A socket or pipe may deliver less than asked, so the pieces are added up: 3 bytes and then 1
    // make a full 4. A read error also ends the loop, and the bytes that came before it are still
    // returned.
    std::size_t total = 0;
    while (total < count) {
        const ssize_t n = ::read(fd, buffer + total, count - total);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return total;
}

const char* onOff(bool value) { return value ? "on" : "off"; }

// Prints a node before its children, with one dash per level, and returns the number of nodes
// printed, itself included. A root with two leaves returns 3. The node must not be null.
int printSceneGraph(int fd, Node* node, int level) {
    int total = 1;
    std::string line(static_cast<std::size_t>(level), '-');
    Console::sendFormatted(fd, "%s %s\n", line.c_str(), node->getDescription().c_str());
    for (Node* child : node->getChildren()) {
        total += printSceneGraph(fd, child, level + 1);
    }
    return total;
}

// Text of a projection as the projection command names it.
const char* projectionName(Director::Projection projection) {
    switch (projection) {
        case Director::Projection::_2D:
            return "2d";
        case Director::Projection::_3D:
            return "3d";
        case Director::Projection::CUSTOM:
            return "custom";
    }
    return "unknown";
}

}  // namespace

Console::Console() {
    // commandExit clears bits in this set, so it has to be initialised first.
    FD_ZERO(&_read_set);
    using namespace std::placeholders;
    // Each bound callback holds this console's address, so it must not be called after the console
    // is gone.
    addCommand("config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2));
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               std::bind(&Console::commandDebugMsg, this, _1, _2));
    addCommand("exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2));
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               std::bind(&Console::commandFileUtils, this, _1, _2));
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ", std::bind(&Console::commandFps, this, _1, _2));
    addCommand("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               std::bind(&Console::commandProjection, this, _1, _2));
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               std::bind(&Console::commandResolution, this, _1, _2));
    addCommand("scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2));
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               std::bind(&Console::commandTexture, this, _1, _2));
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               std::bind(&Console::commandDirector, this, _1, _2));
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported directives",
               std::bind(&Console::commandTouch, this, _1, _2));
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               std::bind(&Console::commandUpload, this, _1, _2));
    addCommand("version", "print version string ", std::bind(&Console::commandVersion, this, _1, _2));

    // Read once, so a later change of the writable path is not noticed. commandUpload puts the
    // file name straight after it and adds no separator.
    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        _writablePath = fileUtils->getWritablePath();
    }
}

// Detaching comes first: it waits for the mutex that forwardLog holds during its call, so
// afterwards no log line can arrive through s_logConsole. _endThread is set before the join, which
// blocks until the thread's function has returned, and only then are the members destroyed.
Console::~Console() {
    detachFromLog(this);
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) {
            _thread.join();
        }
    }
}

void Console::addCommand(const std::string& name, const std::string& help,
                         std::function<void(int fd, const std::string& args)> callback) {
    // A name that is already registered is replaced, so a built-in command can be overridden. An
    // empty callback would throw std::bad_function_call when the command is run.
    _commands[name] = Command{name, help, std::move(callback)};
}

// Log lines

void Console::log(const char* text) {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    // The switch is read under the lock because commandDebugMsg may change it from another thread.
    // While it is off, lines are dropped and not kept for later.
    if (!_sendDebugStrings || text == nullptr) {
        return;
    }
    // Without a sender the queue would grow for ever: it keeps the newest lines only.
    if (_DebugStrings.size() >= MAX_DEBUG_MESSAGES) {
        _DebugStrings.pop_front();
    }
    _DebugStrings.emplace_back(text);
}

bool Console::isForwardingDebugMessages() const {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    return _sendDebugStrings;
}

std::size_t Console::getDebugMessageCount() const {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    return _DebugStrings.size();
}

std::vector<std::string> Console::takeDebugMessages() {
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    // Moves the strings out, oldest first. The moved-from strings still count as entries, so the
    // queue has to be cleared as well.
    std::vector<std::string> messages(std::make_move_iterator(_DebugStrings.begin()),
                                      std::make_move_iterator(_DebugStrings.end()));
    _DebugStrings.clear();
    return messages;
}

// Replaces whatever console was attached before; null detaches. The console must stay alive until
// it is detached, which its destructor does.
void Console::attachToLog(Console* console) {
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    s_logConsole = console;
}

void Console::detachFromLog(Console* console) {
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    // Compared first, so that destroying a console that is not attached leaves the attached one in
    // place.
    if (s_logConsole == console) {
        s_logConsole = nullptr;
    }
}

void Console::forwardLog(const char* text) {
    // Held through the call, so the console cannot be detached and destroyed meanwhile.
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    // The mutex is not recursive: nothing that log calls may come back to forwardLog, attachToLog
    // or detachFromLog, or the thread would deadlock.
    if (s_logConsole != nullptr) {
        s_logConsole->log(text);
    }
}

// Utilities

void Console::sendFormatted(int fd, const char* format, ...) {
    // Must hold MAX_SEND_LENGTH characters and the terminating null, so raising that constant
    // means raising this size too.
    char buffer[16392];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, MAX_SEND_LENGTH + 1, format, args);
    va_end(args);
    if (length <= 0) {
        return;
    }
    // vsnprintf returns the length the full text would have had, which can exceed what is in the
    // buffer. The minimum keeps the write inside it; longer text is cut off.
    writeAll(fd, buffer, std::min(static_cast<std::size_t>(length), MAX_SEND_LENGTH));
}

// Reads byte by byte so that nothing after the newline is consumed, which matters to
// commandUpload, as it goes on reading from the same descriptor. The newline is not stored, but a
// '\r' before it is. On false, line may hold the part read so far.
bool Console::readLine(int fd, std::string* line, std::size_t maxLength) {
    line->clear();
    for (;;) {
        char byte = 0;
        const int n = readByte(fd, &byte);
        if (n <= 0) {
            return false;
        }
        if (byte == '\n') {
            return true;
        }
        // Tested after the newline check, so a line of exactly maxLength still passes. With a
        // limit of 3, "abc" and a newline succeeds, while "abcd" fails at the d.
        if (line->size() >= maxLength) {
            return false;
        }
        line->push_back(byte);
    }
}

std::vector<std::string> Console::split(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The last word sets start to size + 1, which ends the loop. For "a  b" the pieces are "a", an
    // empty one that is skipped, and "b".
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Accepts an optional sign, digits and at most one point, with at least one digit: "-1.5", "5."
// and ".5" pass, while "", "-", "1.2.3" and "1e3" do not. Callers rely on this and convert without
// looking for leftover text.
bool Console::isNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// Returns false for a blank line or an unknown name. True means only that the callback ran, not
// that its arguments were accepted. The line "  touch tap 10 20\r\n" gives the name "touch" and
// the arguments "tap 10 20".
bool Console::executeCommand(int fd, const std::string& line) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        return false;
    }
    const std::size_t nameEnd = text.find(' ', start);
    const std::string name = text.substr(start, nameEnd == std::string::npos ? std::string::npos : nameEnd - start);
    std::string args;
    if (nameEnd != std::string::npos) {
        const std::size_t argsStart = text.find_first_not_of(' ', nameEnd);
        if (argsStart != std::string::npos) {
            args = text.substr(argsStart);
        }
    }
    // The name has to match exactly, case included.
    const auto it = _commands.find(name);
    if (it == _commands.end()) {
        return false;
    }
    it->second.callback(fd, args);
    return true;
}

// The function may run after the caller has returned, so closures must capture by value, never by
// reference to locals. Without a Director the function is dropped and nothing is printed.
void Console::performInMainThread(const std::function<void()>& function) {
    if (Director* director = Director::getInstanceIfCreated()) {
        director->getScheduler()->performFunctionInKumoThread(function);
    }
}

// Commands

void Console::commandConfig(int fd, const std::string& /*args*/) {
    performInMainThread([fd]() {
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendFormatted(fd, "%s", kPrompt);
    });
}

void Console::commandDebugMsg(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        // Held in this branch only, because isForwardingDebugMessages in the other one locks the
        // same non-recursive mutex. Switching off leaves lines already queued where they are.
        std::lock_guard<std::mutex> lock(_DebugStringsMutex);
        _sendDebugStrings = (args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", onOff(isForwardingDebugMessages()));
    }
}

void Console::commandExit(int fd, const std::string& /*args*/) {
    // Only connections of this console are closed; no other descriptor is touched.
    const auto it = std::find(_fds.begin(), _fds.end(), fd);
    if (it == _fds.end()) {
        return;
    }
    // The descriptor leaves the set and the list before it is closed, because the system may give
    // the same number to the next one opened.
    FD_CLR(fd, &_read_set);
    _fds.erase(it);
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        FileUtils::getInstance()->purgeCachedEntries();
    } else if (args.empty()) {
        performInMainThread([fd]() {
            FileUtils* fileUtils = FileUtils::getInstance();
            sendFormatted(fd, "\nSearch Paths:\n");
            for (const std::string& path : fileUtils->getSearchPaths()) {
                sendFormatted(fd, "%s\n", path.c_str());
            }
            sendFormatted(fd, "\nResolution Order:\n");
            for (const std::string& order : fileUtils->getSearchResolutionsOrder()) {
                sendFormatted(fd, "%s\n", order.c_str());
            }
            sendFormatted(fd, "\nWriteble Path:\n");
            sendFormatted(fd, "%s\n", fileUtils->getWritablePath().c_str());
            sendFormatted(fd, "\nFull Path Cache:\n");
            sendFormatted(fd, "%s", kPrompt);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = (args == "on");
        performInMainThread([on]() {
            // Looked up again when the closure runs, since the Director may be gone by then.
            if (Director* director = Director::getInstanceIfCreated()) {
                director->setDisplayStats(on);
            }
        });
    } else {
        // Any other argument, or none, prints the state; a missing Director counts as off.
        Director* director = Director::getInstanceIfCreated();
        sendFormatted(fd, "FPS is: %s\n", onOff(director != nullptr && director->isDisplayStats()));
    }
}

void Console::commandHelp(int fd, const std::string& /*args*/) {
    sendFormatted(fd, "\nAvailable commands:\n");
    for (const auto& [name, command] : _commands) {
        sendFormatted(fd, "\t%s", command.name.c_str());
        // Aligns the help texts: one tab per started 8 characters short of 24.
        const std::size_t length = command.name.size();
        // "help" has 4 characters and gets (24 - 4 + 7) / 8 = 3 tabs, "projection" has 10 and gets
        // 2. The test for 24 keeps the unsigned subtraction from wrapping on long names.
        const std::size_t tabs = length >= 24 ? 0 : (24 - length + 7) / 8;
        for (std::size_t i = 0; i < tabs; ++i) {
            sendFormatted(fd, "\t");
        }
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    // A custom projection can be reported below but not selected here.
    if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        performInMainThread([projection]() {
            if (Director* director = Director::getInstanceIfCreated()) {
                director->setProjection(projection);
            }
        });
    } else if (args.empty()) {
        Director* director = Director::getInstanceIfCreated();
        sendFormatted(fd, "Current projection: %s\n",
                      director != nullptr ? projectionName(director->getProjection()) : "unknown");
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    Director* director = Director::getInstanceIfCreated();
    if (!args.empty()) {
        const std::vector<std::string> words = split(args);
        // Needs three numbers; further words are ignored, and anything less returns without a
        // reply.
        if (words.size() < 3 || !isNumber(words[0]) || !isNumber(words[1]) || !isNumber(words[2])) {
            return;
        }
        const float width = std::strtof(words[0].c_str(), nullptr);
        const float height = std::strtof(words[1].c_str(), nullptr);
        // atoi stops at a decimal point, so 2.7 is taken as 2.
        const auto policy = static_cast<ResolutionPolicy>(std::atoi(words[2].c_str()));
        performInMainThread([width, height, policy]() {
            Director* current = Director::getInstanceIfCreated();
            if (current != nullptr && current->getOpenGLView() != nullptr) {
                current->getOpenGLView()->setDesignResolutionSize(width, height, policy);
            }
        });
        return;
    }
    if (director == nullptr) {
        return;
    }
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    GLView* view = director->getOpenGLView();
    // Without a view the report is still sent, with a zero design size, the UNKNOWN policy and a
    // default Rect.
    const Size design = view != nullptr ? view->getDesignResolutionSize() : Size::ZERO;
    const int policy = view != nullptr ? static_cast<int>(view->getResolutionPolicy())
                                       : static_cast<int>(ResolutionPolicy::UNKNOWN);
    const Rect visible = view != nullptr ? view->getVisibleRect() : Rect();
    sendFormatted(fd,
                  "Window Size:\n"
                  "\t%d x %d (points)\n"
                  "\t%d x %d (pixels)\n"
                  "\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\n"
                  "Visible Rect:\n"
                  "\torigin: %d x %d\n"
                  "\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string& /*args*/) {
    performInMainThread([fd]() {
        sendFormatted(fd, "\n");
        // Stays 0 without a Director or a running scene, so the total and the prompt are sent in
        // either case.
        int total = 0;
        Director* director = Director::getInstanceIfCreated();
        if (director != nullptr && director->getRunningScene() != nullptr) {
            total = printSceneGraph(fd, director->getRunningScene(), 0);
        }
        sendFormatted(fd, "Total Nodes: %d\n", total);
        sendFormatted(fd, "%s", kPrompt);
    });
}

void Console::commandTexture(int fd, const std::string& args) {
    if (args == "flush") {
        performInMainThread([]() {
            Director* director = Director::getInstanceIfCreated();
            // The cache is looked up inside the closure, so the one used is the one that exists
            // when it runs.
            if (director != nullptr && director->getTextureCache() != nullptr) {
                director->getTextureCache()->removeAllTextures();
            }
        });
    } else if (args.empty()) {
        performInMainThread([fd]() {
            Director* director = Director::getInstanceIfCreated();
            if (director != nullptr && director->getTextureCache() != nullptr) {
                sendFormatted(fd, "%s", director->getTextureCache()->getCachedTextureInfo().c_str());
            }
            sendFormatted(fd, "%s", kPrompt);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandDirector(int fd, const std::string& args) {
    // Answered before the Director is looked up, so the help works without one. Unknown directives
    // further down get no reply.
    if (args == "help" || args == "-h") {
        sendFormatted(fd, "%s", kDirectorHelp);
        return;
    }
    Director* director = Director::getInstanceIfCreated();
    if (director == nullptr) {
        return;
    }
    if (args == "pause") {
        performInMainThread([]() {
            if (Director* current = Director::getInstanceIfCreated()) {
                current->pause();
            }
        });
    } else if (args == "stop") {
        performInMainThread([]() {
            if (Director* current = Director::getInstanceIfCreated()) {
                current->stopAnimation();
            }
        });
    } else if (args == "resume") {
        director->resume();
    } else if (args == "start") {
        director->startAnimation();
    } else if (args == "end") {
        director->end();
    }
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendFormatted(fd, "%s", kTouchHelp);
        return;
    }
    const std::vector<std::string> words = split(args);
    // The word count must match exactly, so an extra word makes the command invalid. Repeated
    // spaces do no harm, because split drops empty pieces.
    const bool tap = words.size() == 3 && words[0] == "tap" && isNumber(words[1]) && isNumber(words[2]);
    const bool swipe = words.size() == 5 && words[0] == "swipe" && isNumber(words[1]) && isNumber(words[2]) &&
                       isNumber(words[3]) && isNumber(words[4]);
    if (!tap && !swipe) {
        sendFormatted(fd, "touch: invalid arguments.\n");
        return;
    }

    // One id for the whole gesture, so that its end finds its beginning.
    std::mt19937 random(static_cast<std::mt19937::result_type>(host::Clock::current().secondsSinceEpoch()));
    // The mask keeps the low 31 bits, so the id fits an int and is never negative.
    _touchId = static_cast<int>(random() & 0x7FFFFFFF);
    // A local copy for the closures to capture, because the next touch command overwrites
    // _touchId.
    const intptr_t touchId = _touchId;

    if (tap) {
        const float x = std::strtof(words[1].c_str(), nullptr);
        const float y = std::strtof(words[2].c_str(), nullptr);
        performInMainThread([touchId, x, y]() {
            Director* director = Director::getInstanceIfCreated();
            GLView* view = director != nullptr ? director->getOpenGLView() : nullptr;
            if (view == nullptr) {
                return;
            }
            // The handlers take a count and pointers, so the single touch is passed as arrays of
            // one. Captured values are const in here, hence the copies.
            intptr_t id = touchId;
            float xs = x;
            float ys = y;
            view->handleTouchesBegin(1, &id, &xs, &ys);
            view->handleTouchesEnd(1, &id, &xs, &ys);
        });
        return;
    }

    const float x1 = std::strtof(words[1].c_str(), nullptr);
    const float y1 = std::strtof(words[2].c_str(), nullptr);
    const float x2 = std::strtof(words[3].c_str(), nullptr);
    const float y2 = std::strtof(words[4].c_str(), nullptr);
    performInMainThread([touchId, x1, y1, x2, y2]() {
        Director* director = Director::getInstanceIfCreated();
        GLView* view = director != nullptr ? director->getOpenGLView() : nullptr;
        if (view == nullptr) {
            return;
        }
        intptr_t id = touchId;
        float xs = x1;
        float ys = y1;
        view->handleTouchesBegin(1, &id, &xs, &ys);

        // One move per unit along the longer axis, the other coordinate in proportion.
        const float dx = x2 - x1;
        const float dy = y2 - y1;
        const float longer = std::max(std::fabs(dx), std::fabs(dy));
        // A swipe from (0, 0) to (10, 5) takes 10 steps, and step 4 is at (4, 2). A distance below
        // 1 gives no steps, which also avoids dividing by zero. Infinite, NaN or huge distances
        // give none either: converting them to long could be undefined, and the loop would run far
        // too long.
        const long steps = std::isfinite(longer) && longer < 1.0e6f ? static_cast<long>(longer) : 0;
        for (long i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / longer;
            xs = x1 + dx * t;
            ys = y1 + dy * t;
            view->handleTouchesMove(1, &id, &xs, &ys);
        }
        // The touch ends exactly on the target, even when a fractional distance such as 10.6
        // leaves the last move short of it or when there were no moves.
        xs = x2;
        ys = y2;
        view->handleTouchesEnd(1, &id, &xs, &ys);
    });
}

// Ignores its arguments and reads from fd itself: the file name up to the first space, then base64
// text until the input ends. Whoever reads the command must therefore leave those bytes unread.
void Console::commandUpload(int fd, const std::string& /*args*/) {
    std::string name;
    for (;;) {
        char c = 0;
        if (readByte(fd, &c) <= 0 || c == ' ') {
            break;
        }
        // Stops at the first forbidden character, a newline included; the rest of the input stays
        // unread.
        if (std::find(std::begin(kInvalidFilenameChars), std::end(kInvalidFilenameChars), c) !=
            std::end(kInvalidFilenameChars)) {
            sendFormatted(fd, "upload: invalid file name!\n");
            return;
        }
        name.push_back(c);
        if (name.size() >= MAX_UPLOAD_NAME_LENGTH) {
            break;
        }
    }

    const std::string path = _writablePath + name;
    // An existing file of that name is emptied, even if no data follows.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        sendFormatted(fd, "can't create file!\n");
        return;
    }
    char group[4];
    for (;;) {
        // Four base64 characters stand for up to three bytes and decode on their own, so the file
        // is written piece by piece and memory use does not grow with its size. Ten characters
        // arrive as groups of 4, 4 and 2.
        const std::size_t got = readFully(fd, group, sizeof group);
        if (got == 0) {
            break;
        }
        unsigned char* decoded = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(group), static_cast<unsigned>(got),
                                        &decoded);
        if (decoded != nullptr) {
            if (length > 0) {
                std::fwrite(decoded, 1, static_cast<std::size_t>(length), file);
            }
            // The decoded buffer is released here for every group, also when it yielded no bytes.
            std::free(decoded);
        }
        // readFully returns a short group only when the input has ended or failed, so there is
        // nothing more to wait for.
        if (got < sizeof group) {
            break;
        }
    }
    std::fclose(file);
}

void Console::commandVersion(int fd, const std::string& /*args*/) { sendFormatted(fd, "%s\n", kumoVersion()); }

}  // namespace kumo
