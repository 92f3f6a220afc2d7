-- The frame benchmark's swarm drawn with LOVE 11: no audio, no joystick, no vsync.
function love.conf(t)
    t.identity = "kumo-frame-love"
    t.window.title = "kumo-frame-love"
    t.window.width = 640
    t.window.height = 1136
    t.window.vsync = 0
    t.window.highdpi = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
