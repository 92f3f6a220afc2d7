-- The frame benchmark's swarm (bench/frame/Swarm.h) as a LOVE 11 program would draw it: one
-- love.graphics.draw a sprite a frame (LOVE batches them), every sprite moved and turned
-- first. Writes the same frame-times file as the engine and the raw-GL floor: a frame's
-- wall time and the process's CPU time (every thread), update, draw and present.
--
--   love bench/love [--frames N] [--sprites N] [--place on|off] [--warmup N] [--frame-times FILE]

local width, height, size = 640, 1136, 16
local offShift = 2 * width

local function options(args)
    local o = { frames = 300, sprites = 0, place = "on", warmup = 30, times = nil }
    local i = 1
    while i <= #args do
        local name, value = args[i], args[i + 1]
        if name == "--frames" then o.frames = tonumber(value)
        elseif name == "--sprites" then o.sprites = tonumber(value)
        elseif name == "--warmup" then o.warmup = tonumber(value)
        elseif name == "--place" then o.place = value
        elseif name == "--frame-times" then o.times = value
        end
        i = i + 2
    end
    return o
end

-- The same swarm as the engine's: place, speed and spin from the sprite's number.
local function makeSwarm(count)
    local xs, ys, vxs, vys, rs, spins = {}, {}, {}, {}, {}, {}
    for i = 0, count - 1 do
        local k = i + 1
        xs[k] = (i * 37) % width
        ys[k] = (i * 91) % height
        vxs[k] = i % 7 - 3
        vys[k] = i % 5 - 2
        rs[k] = 0
        spins[k] = i % 11 - 5
    end
    return xs, ys, vxs, vys, rs, spins
end

function love.run()
    local o = options(love.arg.parseGameArguments(arg))
    local data = love.image.newImageData(size, size)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    local image = love.graphics.newImage(data)
    love.graphics.setBlendMode("alpha", "premultiplied")
    local xs, ys, vxs, vys, rs, spins = makeSwarm(o.sprites)
    local count = o.sprites
    local shift = o.place == "off" and offShift or 0
    local half = size / 2
    local toRadians = math.pi / 180
    local fmod = math.fmod
    local draw = love.graphics.draw
    local getTime = love.timer.getTime
    local clock = os.clock
    local walls, cpus = {}, {}
    local frame = 0
    local deadline = getTime()

    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        frame = frame + 1
        local wall0, cpu0 = getTime(), clock()
        love.graphics.clear(0, 0, 0, 1)
        for k = 1, count do
            local x, y = xs[k] + vxs[k], ys[k] + vys[k]
            if x < 0 or x > width then vxs[k] = -vxs[k] end
            if y < 0 or y > height then vys[k] = -vys[k] end
            xs[k], ys[k] = x, y
            local r = fmod(rs[k] + spins[k], 360)
            rs[k] = r
            -- y grows downwards here: the engine's y is turned over.
            draw(image, x + shift, height - y, r * toRadians, 1, 1, half, half)
        end
        love.graphics.present()
        walls[frame] = getTime() - wall0
        cpus[frame] = clock() - cpu0
        if frame >= o.frames then
            if o.times then
                local out = assert(io.open(o.times, "w"))
                out:write("# frame wall_ns cpu_ns\n")
                for i = 1, frame do
                    out:write(string.format("%d %d %d\n", i, walls[i] * 1e9, cpus[i] * 1e9))
                end
                out:close()
            end
            return 0
        end
        -- Paced to 60 frames a second, as the other two are in a window.
        deadline = deadline + 1 / 60
        local now = getTime()
        if now - deadline > 4 / 60 then deadline = now end
        if deadline > now then love.timer.sleep(deadline - now) end
    end
end
