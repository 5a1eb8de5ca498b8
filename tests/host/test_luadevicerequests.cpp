// An application's device requests over the real serial link: a scripted device on a
// pseudo-terminal answers them, and the engine's step hands the answers (or their time-outs) to the
// application's callbacks; a restarted engine gets nothing of what the old one asked.

#include "devicesimulate.h"
#include "lcdhost.h"
#include "ptydevice.h"
#include "serialparameters.h"
#include "settingshome.h"

#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "runtime/sdram_allocator.h"
#include "telemetry/devicestruct.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace test_luadevicerequests {

namespace {

constexpr uint32_t FAKE = 0x00D20001;

// Asks what the global `todo` lists ({id, bytes} each) in its next loop call; `results` keeps what
// getDeviceInfo returned, `answers` what reached the callbacks (hex, or "none").
const char ASKER[] = R"(
results, answers = {}, {}
local function hex(s) return (s:gsub('.', function(c) return string.format('%02X', c:byte()) end)) end
return { loop = function()
  local t = todo
  todo = nil
  for _, r in ipairs(t or {}) do
    results[#results + 1] = tostring(system.getDeviceInfo(r[1], r[2],
      function(a) answers[#answers + 1] = a and hex(a) or 'none' end))
  end
end })";

class LuaDeviceRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        lcdhost::driver();
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        deviceSettings.reset(true);
        ASSERT_TRUE(peer.ok());
        device.self.id = FAKE;
        device.self.name = "Lua target";
        link = std::make_unique<DeviceSimulate>();
        link->getParameters()->setPortName(QString::fromStdString(peer.path()));
        config.model.lua.clear();
        luaprobe::writeApp("asker.lua", ASKER);
        appId = luaprobe::list(config.model, "asker.lua");
        startEngine();
    }
    void TearDown() override
    {
        Lua::close();
        config.model.lua.clear();
        link.reset();
        deviceSettings.reset(true);
    }
    static void startEngine()
    {
        Lua::loadApps(&config.model.lua, false);
        Lua::runStep(Lua::APP_INIT, 1);
    }

    // One tick's worth: the link's step (answered before the next), then the engine's step.
    void step()
    {
        link->run(20);
        const long sent = device.pump();
        ASSERT_GE(sent, 0);
        ASSERT_TRUE(device.settle(size_t(sent)));
        Lua::runStep(Lua::APP_LOOP, 0);
    }
    bool stepUntil(const std::function<bool()>& done, int limit = 1500)
    {
        for (int i = 0; i < limit && !done(); i++)
            step();
        return done();
    }
    // Lua code run at the top level; its one result as text.
    static std::string eval(const std::string& code)
    {
        if (luaL_dostring(Lua::L, code.c_str()) != 0) {
            std::string error = lua_tostring(Lua::L, -1);
            lua_pop(Lua::L, 1);
            return "error: " + error;
        }
        const char* text = lua_tostring(Lua::L, -1);
        std::string out = text ? text : "nil";
        lua_settop(Lua::L, 0);
        return out;
    }
    static std::string results() { return eval("return table.concat(results, ' ')"); }
    static std::string answers() { return eval("return table.concat(answers, ' ')"); }
    // Queues `requests` (Lua table items) for the application's next loop and runs it.
    void ask(const std::string& requests)
    {
        eval("todo = {" + requests + "}");
        step();
    }
    static bool codedRequestPending()
    {
        for (const RequestSlot& s : deviceSettings.requestSlots)
            if (s.state != SLOT_FREE && s.code != 0)
                return true;
        return false;
    }

    SettingsHome home;
    TempUserDir dir;
    PtyPeer peer;
    PtyDevice device{peer};
    std::unique_ptr<DeviceSimulate> link;
    uint32_t appId = 0;
};

}  // namespace

TEST_F(LuaDeviceRequests, AnAnswerReachesTheCallbackCutToItsCount)
{
    ASSERT_TRUE(stepUntil([] { return deviceSettings.getDeviceState(FAKE) == 1; }));
    device.replies['Q'] = {3, 9, 8, 7, 6, 5};  // the count says 3: the last two bytes are not its
    const size_t before = device.requests().size();
    ask("{" + std::to_string(FAKE) + ", {0x51, 1, 2, 3}}");
    EXPECT_EQ(results(), "true");
    ASSERT_TRUE(stepUntil([] { return !answers().empty(); }, 200));
    // [sequence]['Q'][3][9][8][7]
    const std::string answer = answers();
    ASSERT_EQ(answer.size(), 12u) << answer;
    EXPECT_EQ(answer.substr(2), "5103090807");

    // The request as it went out: [sequence]['Q'][count][id][payload].
    const PtyDevice::Request* sent = nullptr;
    for (size_t i = before; i < device.requests().size(); i++)
        if (device.requests()[i].packet[1] == 'Q')
            sent = &device.requests()[i];
    ASSERT_NE(sent, nullptr);
    const LinkBytes& p = sent->packet;
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[3] | p[4] << 8 | p[5] << 16 | uint32_t(p[6]) << 24, FAKE);
    EXPECT_EQ(LinkBytes(p.begin() + 7, p.end()), (LinkBytes{1, 2, 3}));
    EXPECT_EQ(answer.substr(0, 2), QByteArray(1, char(p[0])).toHex().toUpper().toStdString());
    EXPECT_FALSE(codedRequestPending());
}

TEST_F(LuaDeviceRequests, ARequestCarriesTheAppsCodeAndAnUnansweredOneEndsWithoutArguments)
{
    ASSERT_TRUE(stepUntil([] { return deviceSettings.getDeviceState(FAKE) == 1; }));
    // Queued in the application's call, before the link's next step: the slot holds the code.
    eval("todo = {{" + std::to_string(FAKE) + ", {0x52, 4}}}");
    Lua::runStep(Lua::APP_LOOP, 0);
    EXPECT_EQ(results(), "true");
    const RequestSlot* slot = nullptr;
    for (const RequestSlot& s : deviceSettings.requestSlots)
        if (s.state == SLOT_QUEUED && s.code != 0)
            slot = &s;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(uint32_t(slot->code >> 32), appId);
    EXPECT_EQ(slot->retryLimit, 15);
    // Nobody answers 'R': after the retries the callback runs without an answer.
    ASSERT_TRUE(stepUntil([] { return !answers().empty(); }));
    EXPECT_EQ(answers(), "none");
    EXPECT_FALSE(codedRequestPending());
}

TEST_F(LuaDeviceRequests, RefusedRequestsReturnFalse)
{
    ASSERT_TRUE(stepUntil([] { return deviceSettings.getDeviceState(FAKE) == 1; }));
    const std::string id = std::to_string(FAKE);
    // Empty; 24 payload bytes; a second addressed request while the first waits.
    std::string long25 = "{0x52";
    for (int i = 0; i < 24; i++)
        long25 += ", 1";
    ask("{" + id + ", {}}, {" + id + ", " + long25 + "}}");
    ask("{" + id + ", {0x52, 1}}, {" + id + ", {0x52, 2}}");
    EXPECT_EQ(results(), "false false true false");
}

TEST_F(LuaDeviceRequests, ARestartedEngineGetsNothingOfTheOldRequests)
{
    ASSERT_TRUE(stepUntil([] { return deviceSettings.getDeviceState(FAKE) == 1; }));
    device.lateBy = 3;
    device.replies['Q'] = {1, 42};
    ask("{" + std::to_string(FAKE) + ", {0x51}}");
    ASSERT_EQ(results(), "true");
    ASSERT_TRUE(codedRequestPending());
    Lua::close();
    EXPECT_FALSE(codedRequestPending());
    startEngine();
    for (int i = 0; i < 200; i++)
        step();
    EXPECT_EQ(answers(), "");
    EXPECT_EQ(results(), "");
}

}  // namespace test_luadevicerequests
