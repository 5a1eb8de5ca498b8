#pragma once
// What the two halves of the `system` library share: the queries (luacpp_system.cpp) and the
// functions that register, keep, play and act (luacpp_system_actions.cpp). Internal to SRC/lua.

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace Lua {

constexpr char SWITCH_METATABLE[] = "SwitchItem";

// The control set's index of "P<n>" (1..10): P3 and P4 swapped, P9 and P10 at 20 and 21.
int controlIndexOfP(int n);

// The text test of saved names and values: at most 63 bytes, no byte below 32.
bool checkString(const char* text, size_t length);

// The acting functions of the table, in the table's order.
int setProperty(lua_State* L);
int messageBox(lua_State* L);
int registerTelemetry(lua_State* L);
int registerForm(lua_State* L);
int unregisterTelemetry(lua_State* L);
int unregisterForm(lua_State* L);
int registerControl(lua_State* L);
int unregisterControl(lua_State* L);
int registerLogVariable(lua_State* L);
int unregisterLogVariable(lua_State* L);
int setControl(lua_State* L);
int pLoad(lua_State* L);
int pSave(lua_State* L);
int vibration(lua_State* L);
int playFile(lua_State* L);
int playNumber(lua_State* L);
int playBeep(lua_State* L);
int playSystemSound(lua_State* L);
int isPlayback(lua_State* L);
int stopPlayback(lua_State* L);
int setVario(lua_State* L);
int getDeviceInfo(lua_State* L);
int openExternal(lua_State* L);
int createSwitch(lua_State* L);
int crc(lua_State* L);

}  // namespace Lua
