-- Makes an Ardour session with one MIDI track holding the plug-in, then saves it.
-- Environment: SDIR, SNAME, PTYPE (VST3 or LV2), PNAME (the plug-in's name or LV2 URI),
-- STRICT (1: the track keeps two outputs, as a new track in Ardour's window does;
-- 0: it takes every output of the plug-in), and optionally SET_CONTROL and
-- SET_VALUE: the name of one of the plug-in's controls, as Ardour lists it, and
-- the value to give it in the control's own range, or "min" for its lowest
-- (Ardour shows an LV2 port in the parameter's own units, a VST3 parameter
-- normalised from 0 to 1).
local ptype = (os.getenv("PTYPE") == "LV2") and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local strict = os.getenv("STRICT") == "1"

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Silence")
assert(create_session(os.getenv("SDIR"), os.getenv("SNAME"), 48000), "create_session failed")

local info = ARDOUR.LuaAPI.new_plugin_info(os.getenv("PNAME"), ptype)
assert(not info:isnil(), "plug-in not found: " .. os.getenv("PNAME"))

local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                      ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
                                      strict, info, nil, nil, 1, "Drums",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "new_midi_track failed")
local track = tracks:front()

-- Ardour connects a new track to the master bus from a thread of its own,
-- which may not have run by the time the session is saved: connect it here.
local outputs, master = track:output(), Session:master_out():input()
local masterPorts = master:n_ports():n_audio()
for i = 0, outputs:n_ports():n_audio() - 1 do
  local port = outputs:audio(i)
  port:disconnect_all()
  port:connect(master:audio(i % masterPorts):name())
end
print("track", track:name(), "strict", tostring(track:strict_io()), "outputs", track:n_outputs():n_audio())

-- The plug-in's controls as Ardour offers them (what its window shows and
-- automates): every input control parameter.
local proc = track:nth_plugin(0)
local plugin = proc:to_insert():plugin(0)
local setControl = os.getenv("SET_CONTROL")
if setControl == "" then setControl = nil end
local controls, wanted, lowest = 0, nil, nil
for n = 0, plugin:parameter_count() - 1 do
  local port, r = plugin:nth_parameter(n, true)
  if not r[2] then break end
  if plugin:parameter_is_input(port) and plugin:parameter_is_control(port) then
    controls = controls + 1
    if plugin:parameter_label(port) == setControl then
      wanted = n
      local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
      lowest = d[2].lower
    end
  end
end
print("parameters", plugin:parameter_count(), "controls", controls)

if setControl then
  assert(wanted ~= nil, "the plug-in offers no control named " .. setControl)
  local value = os.getenv("SET_VALUE") == "min" and lowest or tonumber(os.getenv("SET_VALUE"))
  assert(ARDOUR.LuaAPI.set_processor_param(proc, wanted, value), "could not set " .. setControl)
  print(string.format("set %s to %g", setControl, ARDOUR.LuaAPI.get_processor_param(proc, wanted, true)))
end

Session:save_state("", false, false, false, false, false)
close_session()
quit()
