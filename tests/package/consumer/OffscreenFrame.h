#pragma once
// What the outside programs that draw share: the view's frames go into a texture of the
// view's size, where they can be read back, and the director's loop runs until enough
// frames have been read.
#include <kumo/kumo.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace consumer {

/// Opens the program's view, named `name`, gives it to the director and draws its frames
/// into a texture of its size, whose width and height in pixels go to `width` and
/// `height`. Null, having said why, when there is no view or GL gives no framebuffer.
inline kumo::Director* openOffscreenView(const char* name, int* width, int* height) {
    kumo::GLView* view = kumo::GLView::create(name);
    if (view == nullptr) {
        std::printf("no GL view\n");
        return nullptr;
    }
    const kumo::Size frame = view->getFrameSize();
    *width = static_cast<int>(frame.width);
    *height = static_cast<int>(frame.height);
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, *width, *height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::printf("no framebuffer to draw into\n");
        return nullptr;
    }
    kumo::Director* director = kumo::Director::getInstance();
    director->setOpenGLView(view);
    return director;
}

/// Runs the director's loop until `framesRead` (counted by the caller's after-draw
/// listener) has grown by `count`. A frame is drawn once time has passed since the last;
/// the bound only guards a hang.
inline bool drawFrames(kumo::Director* director, const int& framesRead, int count) {
    const int wanted = framesRead + count;
    for (int tick = 0; tick < 1000 && framesRead < wanted; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        director->mainLoop();
    }
    return framesRead >= wanted;
}

}  // namespace consumer
