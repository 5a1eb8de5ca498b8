-- mobdebug: lets a remote debugger (a development environment on the desktop) stop, step and
-- inspect an application, speaking the remote debugger's line protocol over a TCP connection.
--
-- The application connects to the debugger with mobdebug.start() and stops before its next
-- line; the debugger then sends one command a line and gets one reply a line:
--   SETB file line  / DELB file line   set / delete a breakpoint (DELB * 0 deletes all)
--   EXEC code                          run code where the application stopped, its locals and
--                                      upvalues in reach: "200 OK n" and n bytes of results, or
--                                      "401 Error in Expression n" and n bytes of message
--   RUN / STEP / OVER / OUT            "200 OK", then "202 Paused file line" where it stops
--                                      next: a breakpoint, the next line, the next line of this
--                                      or an outer function, the next line of an outer one
--   LOAD size name                     (loop only) the program to debug: size bytes follow
--   SUSPEND                            (while running) stop at the next line
--   DONE                               "200 OK", and the application runs on undebugged
-- Anything else gets "400 Bad Request". While the application runs, the connection is looked
-- at every `checkcount` lines for SETB, DELB, SUSPEND and DONE.

local socket = require("socket")

local mobdebug = {
  checkcount = 200,
}

local DEFAULT_HOST = "localhost"
local DEFAULT_PORT = 8172

local server          -- the connection to the debugger, or nil
local pending = ""    -- a command line received in part while running
local breakpoints = {}
local mode = "step"   -- "run", "step", "over" or "out"
local depth = 0       -- call depth, counted by the hook
local stopDepth = 0   -- depth of the function OVER and OUT were given in
local lines = 0       -- line events since the last look at the connection
local silent = false  -- the first stop after start(): the debugger knows where it is
local hook            -- forward
local ownSource = debug.getinfo(1, "S").source

local function fileOf(source)
  if source:sub(1, 1) == "@" then
    source = source:sub(2)
  end
  return (source:gsub("^%./", ""))
end

local function detach()
  debug.sethook()
  if server then
    server:close()
    server = nil
  end
  pending = ""
end

local function send(text)
  if server and not server:send(text) then
    detach()
  end
end

local function reply(status, payload)
  send(("%s %d\n%s"):format(status, #payload, payload))
end

local function setBreakpoint(rest, on)
  local file, line = rest:match("^(.-)%s+(%d+)%s*$")
  if not file then
    send("400 Bad Request\n")
    return
  end
  file, line = fileOf(file), tonumber(line)
  if not on and file == "*" and line == 0 then
    breakpoints = {}
  elseif on then
    breakpoints[file] = breakpoints[file] or {}
    breakpoints[file][line] = true
  elseif breakpoints[file] then
    breakpoints[file][line] = nil
  end
  send("200 OK\n")
end

local function serialise(results)
  local parts = {}
  for i = 1, results.n do
    local v = results[i]
    parts[i] = type(v) == "string" and ("%q"):format(v) or tostring(v)
  end
  return table.concat(parts, ", ")
end

-- The locals and upvalues of the function at `level` (as seen from the caller) by name, with
-- where each lives, so an EXEC can read them and write them back.
local function variablesAt(level)
  local vars, where = {}, {}
  local func = debug.getinfo(level + 1, "f").func
  for i = 1, math.huge do
    local name, value = debug.getupvalue(func, i)
    if not name then break end
    vars[name], where[name] = value, {"up", i}
  end
  for i = 1, math.huge do
    local name, value = debug.getlocal(level + 1, i)
    if not name then break end
    if name:sub(1, 1) ~= "(" then
      vars[name], where[name] = value, {"local", i}
    end
  end
  return vars, where, func
end

-- Runs `code` for the function stopped at `level` (as seen from the caller): its locals and
-- upvalues read and assigned by name, other names in its environment.
local function exec(code, level)
  local vars, where, func = variablesAt(level + 1)
  local globals = vars._ENV or _G
  local changed = {}
  local env = setmetatable({}, {
    __index = function(_, k)
      if where[k] then return vars[k] end
      return globals[k]
    end,
    __newindex = function(_, k, v)
      if where[k] then
        vars[k], changed[k] = v, true
      else
        globals[k] = v
      end
    end,
  })
  local chunk, err = load("return " .. code, "=(exec)", "t", env)
  if not chunk then
    chunk, err = load(code, "=(exec)", "t", env)
  end
  local results = chunk and table.pack(pcall(chunk)) or {false, err, n = 2}
  for name in pairs(changed) do
    local kind, index = where[name][1], where[name][2]
    if kind == "local" then
      debug.setlocal(level + 1, index, vars[name])
    else
      debug.setupvalue(func, index, vars[name])
    end
  end
  if results[1] then
    reply("200 OK", serialise(table.pack(table.unpack(results, 2, results.n))))
  else
    reply("401 Error in Expression", tostring(results[2]))
  end
end

-- A command of the debugger that resumes or ends a stop: true when the application goes on.
local function resume(command)
  if command == "RUN" or command == "STEP" or command == "OVER" or command == "OUT" then
    mode = command:lower()
    stopDepth = depth
    lines = 0
    send("200 OK\n")
    return true
  elseif command == "DONE" then
    send("200 OK\n")
    detach()
    return true
  end
  return false
end

-- The debugger's next command and the rest of its line. Without `wait` only what has arrived
-- is taken: nil and "timeout" when no whole line is there. Nil when the connection is gone.
local function nextCommand(wait)
  if not wait then
    server:settimeout(0)
  end
  local line, err, partial = server:receive("*l", pending)
  server:settimeout(nil)  -- replies are sent whole
  if not line then
    pending = partial or ""
    if err ~= "timeout" then
      detach()
    end
    return nil, err
  end
  pending = ""
  return line:match("^(%u+)%s*(.-)%s*$")
end

-- SETB and DELB, answered at any time; true when `command` was one of them.
local function breakpointCommand(command, rest)
  if command == "SETB" or command == "DELB" then
    setBreakpoint(rest, command == "SETB")
    return true
  end
  return false
end

-- Serves commands while the application is stopped at `level` (as seen from the caller).
local function serve(level)
  while server do
    local command, rest = nextCommand(true)
    if not server then
      return
    elseif command == "EXEC" then
      exec(rest, level + 1)
    elseif resume(command) then
      return
    elseif not breakpointCommand(command, rest) then
      send("400 Bad Request\n")
    end
  end
end

-- While running: a command that arrived since the last look, taken without waiting. True when
-- the application should stop here.
local function poll()
  local command, rest = nextCommand(false)
  if not command then
    return false
  elseif command == "SUSPEND" then
    return true
  elseif command == "DONE" then
    resume(command)
  elseif not breakpointCommand(command, rest) then
    send("400 Bad Request\n")
  end
  return false
end

local function stopsAt(file, line)
  if mode == "step" or (mode == "over" and depth <= stopDepth) or (mode == "out" and depth < stopDepth) then
    return true
  end
  local marks = breakpoints[file]
  return marks ~= nil and marks[line] == true
end

hook = function(event, line)
  if event == "call" then
    depth = depth + 1
  elseif event == "return" then
    depth = depth - 1
  elseif event == "line" and server then
    local source = debug.getinfo(2, "S").source
    if source == ownSource then
      return
    end
    local file = fileOf(source)
    local suspend = false
    lines = lines + 1
    if mode == "run" and lines >= mobdebug.checkcount then
      lines = 0
      suspend = poll()
    end
    if server and (suspend or stopsAt(file, line)) then
      if not silent then
        send(("202 Paused %s %d\n"):format(file, line))
      end
      silent = false
      serve(2)
    end
  end
end

-- Sets the debugger's hook; false when it did not take: the engine keeps the hook of its
-- instruction budget while its debug setting is off.
local function hookOn()
  debug.sethook(hook, "lcr")
  return debug.gethook() == hook
end

local NO_HOOK = 'Cannot debug: "Dbg" is off in Config.jsn'

local function connect(host, port)
  host, port = host or DEFAULT_HOST, port or DEFAULT_PORT
  local client = socket.tcp()
  client:settimeout(5)
  local ok, err = client:connect(host, port)
  if not ok then
    client:close()
    return nil, ("Could not connect to %s:%s: %s"):format(host, port, err)
  end
  client:settimeout(nil)
  return client
end

-- Connects to the debugger and stops before the next line. True, or nil and a message at once
-- when no debugger listens or the engine keeps its own hook.
function mobdebug.start(host, port)
  if server then
    return true
  end
  local client, err = connect(host, port)
  if not client then
    return nil, err
  end
  server, pending, breakpoints = client, "", {}
  mode, depth, stopDepth, lines, silent = "step", 0, 0, 0, true
  if not hookOn() then
    detach()
    return nil, NO_HOOK
  end
  return true
end

-- Serves a debugger that sends the program to run: connects, then takes LOAD, breakpoints and
-- RUN or STEP; the program's error comes back as "401 Error in Execution n". Ends with DONE or
-- when the debugger closes the connection: true, or nil and a message when it cannot connect or
-- cannot debug.
function mobdebug.loop(host, port)
  local client, err = connect(host, port)
  if not client then
    return nil, err
  end
  server, pending, breakpoints = client, "", {}
  if not hookOn() then
    detach()
    return nil, NO_HOOK
  end
  debug.sethook()  -- until the program runs
  local program
  while server do
    local command, rest = nextCommand(true)
    if not server or breakpointCommand(command, rest) then
      -- the connection is gone, or a breakpoint was set
    elseif command == "LOAD" then
      local size, name = rest:match("^(%d+)%s+(.+)$")
      local source = size and server:receive(tonumber(size))
      local chunk, loadErr
      if source then
        chunk, loadErr = load(source, "@" .. name, "t")
      end
      if chunk then
        program = chunk
        send("200 OK 0\n")
      else
        reply("401 Error in Expression", tostring(loadErr or "no program"))
      end
    elseif program and (command == "RUN" or command == "STEP" or command == "OVER" or command == "OUT") then
      resume(command)
      depth, stopDepth, silent = 0, 0, false
      debug.sethook(hook, "lcr")
      local ok, runErr = xpcall(program, debug.traceback)
      debug.sethook()
      program = nil
      if not ok then
        reply("401 Error in Execution", tostring(runErr))
      end
    elseif command == "DONE" then
      resume(command)
    else
      send("400 Bad Request\n")
    end
  end
  detach()
  return true
end

-- The debugger's side: waits for one application to connect on `port` (8172) and returns a
-- controller whose command(line) sends a command and returns the reply with its payload, or
-- nil and a message.
function mobdebug.listen(host, port)
  local listener, err = socket.bind(host or "*", port or DEFAULT_PORT)
  if not listener then
    return nil, err
  end
  local client, acceptErr = listener:accept()
  listener:close()
  if not client then
    return nil, acceptErr
  end
  local controller = {}
  function controller:command(line)
    client:send(line .. "\n")
    local status, receiveErr = client:receive("*l")
    if not status then return nil, receiveErr end
    local size = tonumber(status:match("^%d+ [%a ]- (%d+)$") or "")
    if size and size > 0 then
      return status .. "\n" .. (client:receive(size) or "")
    end
    return status
  end
  function controller:close()
    client:close()
  end
  return controller
end

-- Debugging on and off for the running coroutine.
function mobdebug.on()
  if server then
    debug.sethook(hook, "lcr")
  end
end

function mobdebug.off()
  debug.sethook()
end

-- From now on coroutines are created with debugging on.
local create, wrap
function mobdebug.coro()
  if create then return end
  create, wrap = coroutine.create, coroutine.wrap
  coroutine.create = function(f)
    local co = create(f)
    if server then
      debug.sethook(co, hook, "lcr")
    end
    return co
  end
  coroutine.wrap = function(f)
    local co = coroutine.create(f)
    return function(...)
      local results = table.pack(coroutine.resume(co, ...))
      if not results[1] then
        error(results[2], 2)
      end
      return table.unpack(results, 2, results.n)
    end
  end
end

-- Stops debugging; the application runs on.
function mobdebug.done()
  detach()
end

return mobdebug
