// The floor of the frame benchmark: the swarm scene drawn by a raw OpenGL ES program with
// one buffer upload and one draw call a frame, presented through the same host window and
// surface as the engine. What the engine costs above this is its own.
//
//   kumo-frame-floor [--headless] [--frames N] [--sprites N] [--place on|off] [--warmup N]
//                    [--frame-times FILE] [--server-pid PID]

#include "bench/frame/ServerCpu.h"
#include "bench/frame/Swarm.h"

#include "kumo/platform/GLES.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/host/Window.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using framebench::Mover;

// A serverPid of 0 means that no process is watched, and an empty frameTimesPath that no file is
// written.
struct Options {
    bool headless = false;
    long long frames = 300;
    long long sprites = 0;
    bool offWindow = false;
    long long warmup = 30;
    long long serverPid = 0;
    std::string frameTimesPath;
};

// Succeeds only when the whole text is one non-negative number: "12x" stops at the x, "" holds no
// digits, and a value too big for long long sets an error. "-5" is refused only after *out has
// been written, so a caller must drop the value on false.
bool parseNumber(const char* text, long long* out) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, *out);
    return result.ec == std::errc() && result.ptr == end && *out >= 0;
}

// --headless stands alone; any other name takes the argument after it as its value. A repeated
// option overwrites the earlier one. On false the options may be half filled, and main stops
// there.
bool parseOptions(int argc, char* argv[], Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--headless") {
            options->headless = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (name == "--frames") {
            ok = parseNumber(value, &options->frames) && options->frames > 0;
        } else if (name == "--sprites") {
            // The cap keeps later narrowing in range: 1000000 sprites fit the int makeSwarm takes,
            // and their 6000000 indices fit a GLsizei.
            ok = parseNumber(value, &options->sprites) && options->sprites <= 1000000;
        } else if (name == "--warmup") {
            ok = parseNumber(value, &options->warmup);
        } else if (name == "--server-pid") {
            ok = parseNumber(value, &options->serverPid);
        } else if (name == "--place") {
            ok = std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0;
            options->offWindow = std::strcmp(value, "off") == 0;
        } else if (name == "--frame-times") {
            options->frameTimesPath = value;
        } else {
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// CPU time of all threads of this process, so work done on a driver's threads in the process
// counts and time asleep does not. framebench::processCpuNanoseconds(long) is a different
// function, which reads another process.
std::int64_t processCpuNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The engine's vertex: position, colour, texture coordinates (24 bytes).
struct Vertex {
    // 12 + 4 + 8 bytes with no padding. The attribute pointers in main take their offsets (0, 12,
    // 16) and stride from this struct, so types and component counts must change in both places.
    float x, y, z;
    std::uint8_t color[4];
    float u, v;
};

// Maps window units to clip space with the origin at the bottom left: x 0 gives -1, 320 gives 0,
// 640 gives 1. The 640 and 1136 repeat kWidth and kHeight, so a new window size has to be written
// here too.
constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position.x * (2.0 / 640.0) - 1.0, a_position.y * (2.0 / 1136.0) - 1.0, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
})";

// OpenGL ES has no default float precision in fragment shaders, so each varying states its own.
constexpr const char* kFragmentShader = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
})";

// Returns 0 on failure, a name GL never gives to a shader, so makeProgram can test for it. The
// null length array tells GL that the source ends at its zero byte.
GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE ? shader : 0;
}

GLuint makeProgram() {
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Locations take effect at the next link, so they are bound before glLinkProgram. main sets up
    // its attribute pointers by these same numbers, 0 to 2.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok == GL_TRUE ? program : 0;
}

// The four corners of each sprite, turned about its centre, as the engine places them.
void writeQuads(const std::vector<Mover>& movers, float shift, std::vector<Vertex>* vertices) {
    constexpr float half = framebench::kSpriteSize / 2;
    constexpr float degreesToRadians = 0.0174532925f;
    // The writes go through a bare pointer with no bounds check: the vector must already hold four
    // vertices for each mover. main sizes it once, and the swarm never grows.
    Vertex* out = vertices->data();
    for (const Mover& mover : movers) {
        // Movers turn clockwise, but with y pointing up a positive angle turns the other way,
        // hence the minus. At rotation 90, c is 0 and s is -1, so the corner (-8, -8) lands at
        // (-8, +8): bottom left has moved to top left.
        const float radians = -mover.rotation * degreesToRadians;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const float x = mover.x + shift;
        const float y = mover.y;
        const auto corner = [&](float lx, float ly, float u, float v) {
            *out++ = {x + lx * c - ly * s, y + lx * s + ly * c, 0.0f, {255, 255, 255, 255}, u, v};
        };
        // Bottom left, bottom right, top left, top right: the index pattern in main depends on
        // this order. v is 1 at the bottom, so the texture's first row is at the top.
        corner(-half, -half, 0, 1);
        corner(half, -half, 1, 1);
        corner(-half, half, 0, 0);
        corner(half, half, 1, 0);
    }
}

// pumpEvents needs a handler, but a run ends by its frame count alone: a close request does not
// stop it, and a resize leaves the viewport as it was.
class IgnoreWindowEvents : public host::WindowEventHandler {
public:
    void windowCloseRequested() override {}
    void windowMinimised() override {}
    void windowRestored() override {}
    void windowResized(int, int) override {}
};

}  // namespace

// Exits with 2 for bad arguments, 1 when setup, a present or the frame times file fails, and 0
// otherwise.
int main(int argc, char* argv[]) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--headless] [--frames N] [--sprites N] [--place on|off] [--warmup N] "
                     "[--frame-times FILE] [--server-pid PID]\n",
                     argv[0]);
        return 2;
    }
    const int width = static_cast<int>(framebench::kWidth);
    const int height = static_cast<int>(framebench::kHeight);
    host::Screen::main().setSize(width, height);
    std::unique_ptr<host::Window> window;
    if (!options.headless) {
        std::string error;
        window = host::Window::open("kumo-frame-floor", &error);
        if (!window) {
            std::fprintf(stderr, "floor: no window: %s\n", error.c_str());
            return 1;
        }
        window->show();
    }
    std::unique_ptr<host::Surface> surface = host::Surface::createForScreen(width, height);
    surface->setKeepsPresentedFrames(false);
    // The context has to be current before the first GL call below.
    std::unique_ptr<host::GLContext> context = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
    if (!context || !host::GLContext::setCurrent(context.get())) {
        std::fprintf(stderr, "floor: no GL context: %s\n", host::GLContext::lastError().c_str());
        return 1;
    }

    GLuint framebuffer = 0;
    GLuint colorbuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colorbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorbuffer);
    // The storage comes from the surface instead of glRenderbufferStorage, which ties what is
    // drawn to what is presented. Only the target is passed, so the renderbuffer must be bound by
    // now.
    if (!context->renderbufferStorage(GL_RENDERBUFFER, surface.get())) {
        std::fprintf(stderr, "floor: the surface gives no colour buffer\n");
        return 1;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorbuffer);
    glViewport(0, 0, width, height);

    const GLuint program = makeProgram();
    if (program == 0) {
        std::fprintf(stderr, "floor: the shaders do not build\n");
        return 1;
    }
    glUseProgram(program);
    // glUniform1i acts on the program in use, so it follows glUseProgram. The 0 is texture unit 0,
    // where the texture below is bound.
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

    const auto side = static_cast<int>(framebench::kSpriteSize);
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(side * side * 4), 0xFF);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this line
    // the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());

    std::vector<Mover> movers = framebench::makeSwarm(static_cast<int>(options.sprites));
    std::vector<Vertex> vertices(movers.size() * 4);
    std::vector<GLuint> indices(movers.size() * 6);
    for (std::size_t q = 0; q < movers.size(); ++q) {
        const auto first = static_cast<GLuint>(q * 4);
        // Two triangles that share a diagonal and wind the same way; the third sprite (q = 2) gets
        // 8, 9, 10 and 11, 10, 9. Indices are 32 bits wide because 16384 sprites already use up
        // the 65536 vertices that 16 bits can name.
        const GLuint quad[6] = {first, first + 1, first + 2, first + 3, first + 2, first + 1};
        std::memcpy(&indices[q * 6], quad, sizeof quad);
    }
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Only allocates; each frame fills the same storage with glBufferSubData. The buffer stays
    // bound, as the attribute pointers below and the uploads in the loop both refer to it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        glEnableVertexAttribArray(attribute);
    }
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnable(GL_BLEND);
    // The source factor is GL_ONE because colours count as premultiplied by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);

    // Added only when vertices are written, so the movers bounce as usual. Shifted by 1280, x from
    // 0 to 640 becomes 3 to 5 in clip space, beyond the right edge at 1: vertices are still
    // processed, but no pixel is filled.
    const float shift = options.offWindow ? framebench::kOffWindowShift : 0.0f;
    const host::Clock wallClock(host::Clock::Mode::Real);
    constexpr std::int64_t kNanosPerRefresh = 1000000000 / 60;
    std::int64_t deadline = wallClock.steadyNanoseconds();
    framebench::ServerCpu serverCpu(static_cast<long>(options.serverPid));
    IgnoreWindowEvents ignore;
    std::vector<std::pair<std::int64_t, std::int64_t>> times;
    // Reserved up front so that no measured frame pays for growing the vector.
    times.reserve(static_cast<std::size_t>(options.frames));
    for (long long frame = 1; frame <= options.frames; ++frame) {
        if (window) {
            window->pumpEvents(ignore);
        }
        // Frames count from 1: with a warmup of 30 the count starts before frame 31, and 300
        // frames leave 270 to divide by, the frames - warmup used after the loop.
        if (frame == options.warmup + 1) {
            serverCpu.start();
        }
        // The two clocks span stepping, writing, upload, draw and present. Event pumping comes
        // before and the pacing sleep after, so neither is in the times.
        const std::int64_t wallBefore = wallClock.steadyNanoseconds();
        const std::int64_t cpuBefore = processCpuNanoseconds();
        glClear(GL_COLOR_BUFFER_BIT);
        if (!movers.empty()) {
            for (Mover& mover : movers) {
                framebench::step(mover);
            }
            writeQuads(movers, shift, &vertices);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                            vertices.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        }
        // presentRenderbuffer is told only the target, so the colour buffer has to be the one
        // bound there.
        glBindRenderbuffer(GL_RENDERBUFFER, colorbuffer);
        if (!context->presentRenderbuffer(GL_RENDERBUFFER)) {
            std::fprintf(stderr, "floor: the frame cannot be presented\n");
            return 1;
        }
        times.emplace_back(wallClock.steadyNanoseconds() - wallBefore, processCpuNanoseconds() - cpuBefore);
        if (window) {
            // The deadline moves by whole periods, not from the present time, so a sleep that
            // overruns is made up in the next frame. A headless run skips this and goes as fast as
            // it can.
            deadline += kNanosPerRefresh;
            const std::int64_t now = wallClock.steadyNanoseconds();
            // More than four periods late (about 67 ms), the backlog is dropped; otherwise a long
            // stall would be followed by a burst of frames with no sleep.
            if (now - deadline > 4 * kNanosPerRefresh) {
                deadline = now;
            }
            if (deadline > now) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
            }
        }
    }
    if (serverCpu.watching()) {
        std::printf("server cpu per frame: %.3f ms\n",
                    serverCpu.millisecondsPerFrame(options.frames - options.warmup));
    }
    if (!options.frameTimesPath.empty()) {
        std::ofstream out(options.frameTimesPath);
        out << "# frame wall_ns cpu_ns\n";
        for (std::size_t i = 0; i < times.size(); ++i) {
            out << i + 1 << ' ' << times[i].first << ' ' << times[i].second << '\n';
        }
        // One test after the writes also catches a file that did not open, since writing to it
        // fails.
        if (!out) {
            std::fprintf(stderr, "floor: %s cannot be written\n", options.frameTimesPath.c_str());
            return 1;
        }
    }
    // Released before the locals are destroyed, which happens in reverse order: context, then
    // surface, then window.
    host::GLContext::setCurrent(nullptr);
    return 0;
}
