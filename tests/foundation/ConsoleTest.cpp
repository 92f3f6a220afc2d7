/*
 * Drives the debug console without a network connection: commands are passed to executeCommand
 * with a pipe or socket descriptor, and the tests read back what was written there. Some commands
 * answer at once, while others are queued and take effect when the scheduler of the Director is
 * next updated, so tests of the latter must run that queue before looking. The Director is shared
 * by the whole process, and tests that change it put settings back or end the scene. Further tests
 * cover uploads into a temporary directory and the static parsing and I/O helpers.
 */
#include "kumo/foundation/Console.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/nodes/Scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using kumo::Console;

/// A pipe standing in for the console's connection: commands write into it, the test reads.
class Pipe {
public:
    // The read end is non-blocking so that drain() returns once the pipe is empty, even though the
    // write end is still open.
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        readFd = fds[0];
        writeFd = fds[1];
        ::fcntl(readFd, F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        ::close(readFd);
        // closeWriter() leaves -1 here, which prevents closing a descriptor number that may since
        // have been reused.
        if (writeFd >= 0) {
            ::close(writeFd);
        }
    }
    // A copy would close the same two descriptors a second time.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    /// Everything written so far.
    std::string drain() const {
        std::string text;
        char buffer[4096];
        ssize_t n;
        // The loop ends on 0, when the writer is closed, and on -1, when the pipe is merely empty.
        // n has to be signed for that.
        while ((n = ::read(readFd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    void write(const std::string& text) const {
        EXPECT_EQ(::write(writeFd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Once the buffered text is used up, the reader then gets end of file instead of waiting for
    // more.
    void closeWriter() {
        ::close(writeFd);
        writeFd = -1;
    }

    int readFd = -1;
    int writeFd = -1;
};

class ConsoleTest : public ::testing::Test {
protected:
    /// The answer a command writes to its connection.
    std::string run(const std::string& line) {
        // The pipe lives only for this call, so this captures just what the command writes before
        // returning. Commands that answer from the main thread queue need a Pipe that stays open
        // until the queue has run.
        Pipe pipe;
        EXPECT_TRUE(console->executeCommand(pipe.writeFd, line)) << line;
        return pipe.drain();
    }

    /// Runs what commands queued for the main thread.
    static void runMainThreadQueue() { kumo::Director::getInstance()->getScheduler()->update(0.0f); }

    // Console is reference counted, so the deleter gives up the reference from new instead of
    // calling delete.
    std::unique_ptr<Console, void (*)(Console*)> console{new Console(), [](Console* c) { c->release(); }};
};

TEST_F(ConsoleTest, HoldsTheFourteenCommandsWithTheirHelpTexts) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"config", "Print the Configuration object"},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]"},
        {"director", "director commands, type -h or [director help] to list supported directives"},
        {"exit", "Close connection to the console"},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] "},
        {"fps", "Turn on / off the FPS. Args: [on | off] "},
        {"help", "Print this message"},
        {"projection", "Change or print the current projection. Args: [2d | 3d]"},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]"},
        {"scenegraph", "Print the scene graph"},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] "},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"},
        {"upload", "upload file. Args: [filename base64_encoded_data]"},
        {"version", "print version string "},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    for (const auto& [name, command] : console->getCommands()) {
        // The map key and the name stored in the command must agree, since lookup uses one and the
        // help text the other.
        EXPECT_EQ(name, command.name);
        EXPECT_TRUE(command.callback) << name;
        actual.emplace_back(command.name, command.help);
    }
    EXPECT_EQ(actual, expected) << "ordered by name";
    EXPECT_FALSE(console->isRunning());
}

TEST_F(ConsoleTest, HelpAlignsTheTextsWithTabs) {
    std::string expected = "\nAvailable commands:\n";
    for (const auto& [name, command] : console->getCommands()) {
        // With tab stops of 8 both forms reach column 32: "config" ends at column 14 and needs
        // three tabs, "scenegraph" ends at 18 and needs two.
        expected += "\t" + name + std::string(name.size() < 8 ? 3 : 2, '\t') + command.help + "\n";
    }
    const std::string help = run("help");
    EXPECT_EQ(help, expected);
    EXPECT_NE(help.find("\tconfig\t\t\tPrint the Configuration object\n"), std::string::npos);
    EXPECT_NE(help.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
}

TEST_F(ConsoleTest, ForwardingOffKeepsNothing) {
    console->log("a line\n");
    EXPECT_EQ(console->getDebugMessageCount(), 0u);
    EXPECT_EQ(run("debugmsg"), "Debug message is: off\n");
}

TEST_F(ConsoleTest, ForwardingKeepsABoundedQueueOfTheNewestLines) {
    EXPECT_EQ(run("debugmsg on"), "");
    EXPECT_TRUE(console->isForwardingDebugMessages());
    EXPECT_EQ(run("debugmsg"), "Debug message is: on\n");

    for (std::size_t i = 0; i < Console::MAX_DEBUG_MESSAGES + 5; ++i) {
        console->log(("line " + std::to_string(i) + "\n").c_str());
    }
    const std::vector<std::string> lines = console->takeDebugMessages();
    ASSERT_EQ(lines.size(), Console::MAX_DEBUG_MESSAGES);
    EXPECT_EQ(lines.front(), "line 5\n");
    EXPECT_EQ(lines.back(), "line " + std::to_string(Console::MAX_DEBUG_MESSAGES + 4) + "\n");

    // takeDebugMessages() has already emptied the queue, so a count of 0 below shows that the new
    // line was not kept.
    run("debugmsg off");
    console->log("dropped\n");
    EXPECT_EQ(console->getDebugMessageCount(), 0u);
}

TEST_F(ConsoleTest, DirectorDirectivesAndQueries) {
    struct Case {
        const char* line;
        // Null means the same answer as the row before, so such a row depends on its position in
        // the table.
        const char* answer;
    };
    const Case cases[] = {
        {"director help",
         "available director directives:\n\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce "
         "CPU consumption\n\tend, exit this app.\n\tresume, resume all scheduled timers\n\tstop, Stops the animation. "
         "Nothing will be drawn.\n\tstart, Restart the animation again, Call this function only if [director stop] "
         "was called earlier\n"},
        {"director -h", nullptr},
        {"touch help",
         "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 y2: simulate touch "
         "swipe from (x1,y1) to (x2,y2).\n"},
        {"touch tap 1", "touch: invalid arguments.\n"},
        {"touch swipe 1 2 x 4", "touch: invalid arguments.\n"},
        {"version", "kumo 3.2\n"},
        {"fps", "FPS is: off\n"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"fileutils nothing", "Unsupported argument: 'nothing'. Supported arguments: 'flush' or nothing"},
        {"texture x", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
    };
    // The "fps" row prints the current state, which an earlier test may have changed.
    kumo::Director::getInstance()->setDisplayStats(false);
    std::string previous;
    for (const Case& c : cases) {
        const std::string answer = run(c.line);
        EXPECT_EQ(answer, c.answer != nullptr ? c.answer : previous) << c.line;
        previous = answer;
    }
}

TEST_F(ConsoleTest, MainThreadCommandsRunAtTheNextSchedulerStep) {
    kumo::Director* director = kumo::Director::getInstance();
    // Kept so that the shared Director can be put back at the end.
    const auto projection = director->getProjection();
    run("projection 2d");
    run("fps on");
    EXPECT_FALSE(director->isDisplayStats()) << "not before the main thread runs it";
    runMainThreadQueue();
    EXPECT_EQ(director->getProjection(), kumo::Director::Projection::_2D);
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(run("projection"), "Current projection: 2d\n");

    // This pipe stays open across the scheduler updates because the queued commands write to it
    // then. Their answers end with the "> " prompt, which immediate answers lack.
    Pipe pipe;
    console->executeCommand(pipe.writeFd, "scenegraph");
    runMainThreadQueue();
    EXPECT_EQ(pipe.drain(), "\nTotal Nodes: 0\n> ");

    console->executeCommand(pipe.writeFd, "config");
    EXPECT_EQ(pipe.drain(), "");
    runMainThreadQueue();
    EXPECT_EQ(pipe.drain(), kumo::Configuration::getInstance()->getInfo() + "> ");

    director->setDisplayStats(false);
    director->setProjection(projection);
}

TEST_F(ConsoleTest, SceneGraphListsTheRunningTreeDepthFirst) {
    // The test moves this clock by hand, so the frame times do not depend on the speed of the
    // machine.
    host::VirtualClockScope clock(1704067200LL * 1000000000LL);
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Scene* scene = kumo::Scene::create();
    kumo::Node* child = kumo::Node::create();
    child->setTag(1);
    // The tag 2 node sits below tag 1, and tag 3 is added beside tag 1. Only a depth-first walk
    // lists them as 1, 2, 3.
    child->addChild(kumo::Node::create(), 0, 2);
    scene->addChild(child);
    scene->addChild(kumo::Node::create(), 0, 3);
    director->runWithScene(scene);
    for (int i = 0; i < 2; ++i) {
        clock.clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    Pipe pipe;
    console->executeCommand(pipe.writeFd, "scenegraph");
    runMainThreadQueue();
    // The number of dashes is the depth, and the total of 4 includes the scene itself.
    EXPECT_EQ(pipe.drain(),
              "\n <Scene | tag = -1>\n- <Node | Tag = 1\n-- <Node | Tag = 2\n- <Node | Tag = 3\nTotal Nodes: 4\n> ");

    director->end();
    director->mainLoop();
}

TEST_F(ConsoleTest, ExitClosesOnlyItsOwnConnections) {
    Pipe pipe;
    // The command is recognised and returns true, but this descriptor was never accepted by the
    // console as a connection. Had it been closed, the write below would fail.
    EXPECT_TRUE(console->executeCommand(pipe.writeFd, "exit"));
    pipe.write("still open");
    EXPECT_EQ(pipe.drain(), "still open");
}

TEST_F(ConsoleTest, UnknownCommandIsReported) {
    Pipe pipe;
    EXPECT_FALSE(console->executeCommand(pipe.writeFd, "nosuch thing"));
    // A line of blanks holds no word to look up, so it is refused like an unknown name, without an
    // answer.
    EXPECT_FALSE(console->executeCommand(pipe.writeFd, "   "));
    EXPECT_EQ(pipe.drain(), "");
}

/// Upload writes into the writable directory of the time the console was made.
class ConsoleUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes running at the same time out of each other's
        // directory.
        dataDirectory = std::filesystem::temp_directory_path() / ("kumo-console-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDirectory);
        host::Paths::setDataDirectory(dataDirectory.string());
        // Must follow setDataDirectory, because the console fixes its writable path when it is
        // constructed.
        console = new Console();
    }
    void TearDown() override {
        console->release();
        host::Paths::setDataDirectory("");
        std::filesystem::remove_all(dataDirectory);
    }

    /// Runs upload on a socket pair: the test writes the command's input and reads its answer.
    std::string upload(const std::string& input) {
        // A socket pair is used because the command reads its input and writes its answer on one
        // descriptor, which a pipe end cannot do.
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // Nobody reads yet, so the whole input has to fit in the socket buffer or this write would
        // block.
        EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::shutdown(fds[1], SHUT_WR);
        // The test's sending side is already shut, so the command meets end of input after the
        // data instead of waiting.
        console->executeCommand(fds[0], "upload");
        ::shutdown(fds[0], SHUT_WR);
        std::string answer;
        char buffer[256];
        ssize_t n;
        // Ends with 0 because the command's side was shut for writing above. Without that, the
        // blocking read would hang.
        while ((n = ::read(fds[1], buffer, sizeof buffer)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ::close(fds[1]);
        return answer;
    }

    // A file that cannot be opened yields an empty string, so a missing upload shows up as a
    // mismatch.
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path dataDirectory;
    Console* console = nullptr;
};

TEST_F(ConsoleUploadTest, DecodesTheDataIntoTheWritableDirectory) {
    EXPECT_EQ(console->getWritablePath(), host::Paths::documentsDirectory() + "/");
    // The name and the base64 data are separated by a space, and success is silent.
    EXPECT_EQ(upload("hello.txt aGVsbG8gd29ybGQ="), "");
    EXPECT_EQ(contents(std::filesystem::path(console->getWritablePath()) / "hello.txt"), "hello world");
}

TEST_F(ConsoleUploadTest, RefusesNamesWithPathOrSpecialCharacters) {
    // Each name contains at least one refused character, and the rest of the line is valid, so the
    // name alone causes the refusal.
    for (const char* name : {"../x", "a/b", "c:d", "back\\slash", "q?", "pct%", "star*", "lt<", "gt>", "quote\"",
                             "bar|", "tab\tname"}) {
        EXPECT_EQ(upload(std::string(name) + " aGVsbG8="), "upload: invalid file name!\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dataDirectory / "x"));
    // "." passes the character check and fails only when the file is opened, hence the different
    // message.
    EXPECT_EQ(upload(". aGVsbG8="), "can't create file!\n") << "a directory is no file";
}

TEST(ConsoleUtilities, SplitDropsEmptyWords) {
    // Leading, trailing and repeated separators would each produce an empty word if they were not
    // dropped.
    EXPECT_EQ(Console::split("  tap 10  20 "), (std::vector<std::string>{"tap", "10", "20"}));
    EXPECT_TRUE(Console::split("").empty());
    EXPECT_EQ(Console::split("a,b", ','), (std::vector<std::string>{"a", "b"}));
}

TEST(ConsoleUtilities, IsNumber) {
    for (const char* yes : {"0", "42", "-3", "+7", "1.5", ".5", "5."}) {
        EXPECT_TRUE(Console::isNumber(yes)) << yes;
    }
    // A number needs at least one digit and allows one leading sign and one dot. Exponents and
    // blanks are refused.
    for (const char* no : {"", "-", ".", "1e3", "1.2.3", "x1", "1 2"}) {
        EXPECT_FALSE(Console::isNumber(no)) << no;
    }
}

TEST(ConsoleUtilities, ReadLineStopsAtTheLineFeedAndTheLimit) {
    // Clearing the descriptor flags makes the read end block, as an ordinary descriptor does.
    Pipe pipe;
    ::fcntl(pipe.readFd, F_SETFL, 0);
    pipe.write("first\nsecond line\nlonger than ten\n");
    // With the writer closed, a read past the last line ends rather than blocking the test
    // forever.
    pipe.closeWriter();
    std::string line;
    EXPECT_TRUE(Console::readLine(pipe.readFd, &line, 64));
    EXPECT_EQ(line, "first");
    EXPECT_TRUE(Console::readLine(pipe.readFd, &line, 64));
    EXPECT_EQ(line, "second line");
    // The remaining line has 15 characters, so no line feed turns up within the limit of 10 and
    // the call reports failure.
    EXPECT_FALSE(Console::readLine(pipe.readFd, &line, 10));
}

TEST(ConsoleUtilities, SendCutsLongTexts) {
    Pipe pipe;
    // 50 characters over the limit must vanish without any mark of the cut. The sent part has to
    // fit in the pipe, since nothing reads until the call returns.
    const std::string text(Console::MAX_SEND_LENGTH + 50, 'z');
    Console::sendFormatted(pipe.writeFd, "%s", text.c_str());
    EXPECT_EQ(pipe.drain(), std::string(Console::MAX_SEND_LENGTH, 'z'));
}

}  // namespace
