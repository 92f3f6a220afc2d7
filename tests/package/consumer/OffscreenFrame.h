#pragma once
// What the outside programs that draw share: the view's frames go into a texture of the
// view's size, where they can be read back, and the director's loop runs until enough
// frames have been read.
#include <kumo/kumo.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace consumer {

/// Draws the frames of `view` into a texture of its size; its width and height in pixels
/// go to `width` and `height`. False, having said why, when GL gives no framebuffer.
inline bool drawIntoTexture(const kumo::GLView& view, int* width, int* height) {
    const kumo::Size frame = view.getFrameSize();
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
        return false;
    }
    return true;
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
