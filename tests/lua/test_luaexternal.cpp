// An application's openExternal through the real form manager: the screen or viewer opens at the
// start of a later engine step, names and files it cannot show open nothing, and a screen that
// restarts the engine waits until no application code is running.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "audio/formvario.h"
#include "formharness.h"
#include "forms/formhtmlviewer.h"
#include "forms/formimagedata.h"
#include "forms/formselectmodel.h"
#include "gui/formmanager.h"
#include "lua/luaconsole.h"
#include "lua/luaengine.h"
#include "luaprobe.h"
#include "model/config.h"
#include "picturefiles.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/messageids.h"
#include "runtime/sdram_allocator.h"
#include "screentext.h"

namespace test_luaexternal {

using formharness::Harness;
using formharness::ProbeForm;

// The kind of a screen, for the record of what opened.
std::string kindOf(Form* form)
{
    if (!form)
        return "none";
    if (dynamic_cast<FormVario*>(form))
        return "vario";
    if (auto* image = dynamic_cast<FormImageData*>(form))
        return std::string("image ") + image->currentPath().text;
    if (dynamic_cast<FormHtmlViewer*>(form))
        return "text";
    if (dynamic_cast<FormSelectModel*>(form))
        return "select model";
    if (dynamic_cast<ProbeForm*>(form))
        return "probe";
    return "other";
}

void writeFile(const char* path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The engine over the harness's folder with the application `code` listed in the model.
class External : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (get_used_size(sdram_heap) == 0)
            init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
        config.luaLimit = 1;
        config.model.lua.clear();
    }
    void TearDown() override
    {
        Lua::close();
        config.model.lua.clear();
    }
    void startApp(const std::string& code)
    {
        luaprobe::writeApp("ext.lua", code);
        luaprobe::list(config.model, "ext.lua");
        Lua::loadApps(&config.model.lua, false);
        Lua::runStep(Lua::APP_INIT, 1);
    }
    // Runs the harness under a probe: every screen that comes up over the probe is noted, and
    // closed after a few ticks (its frame kept); the run ends `quietTicks` after the last one closed.
    void run(Harness& h, int quietTicks = 30)
    {
        auto* bottom = new ProbeForm;
        uint32_t bottomSerial = 0;
        uint32_t seen = 0;
        int age = 0;
        int quiet = 0;
        h.onPause = [&] {
            if (!bottomSerial)
                bottomSerial = Harness::topSerial();
            const uint32_t top = Harness::topSerial();
            if (top == bottomSerial) {
                if (++quiet > quietTicks)
                    h.stop();
                return;
            }
            quiet = 0;
            if (top != seen) {
                seen = top;
                age = 0;
                opened.push_back(kindOf(Harness::top()));
                depthAtOpening.push_back(Lua::depth());
            }
            if (++age == 6) {
                frames.push_back(h.frame());
                Form::removeForm();
            }
        };
        h.run(bottom, 2000);
    }

    std::vector<std::string> opened;
    std::vector<int> depthAtOpening;
    std::vector<QImage> frames;
};

TEST_F(External, NamesAndFilesOpenTheirScreenAtALaterStep)
{
    struct Case {
        const char* path;
        const char* opens;
    };
    const Case cases[] = {
        {":vario", "vario"},
        {":noSuchScreen", ""},
        {":games", ""},  // a name without a screen
        {"Audio/beep.wav", ""},
        {"Img/a.png", "image Img/a.png"},  // the path as given, not upper-cased
        {"Docs/notes.txt", "text"},
        {"Docs/notes", ""},
        {"Docs/notes.doc", ""},
        {"../outside.png", ""},
        {"/etc/outside.htm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        opened.clear();
        frames.clear();
        Harness h;
        createDir("./Img");
        createDir("./Docs");
        writeFile("./Img/a.png", solidPng(20, 20, 200, 0, 0));
        writeFile("./Docs/notes.txt", "Some notes");
        startApp(
            std::string("return { loop = function() n = (n or 0) + 1 if n == 1 then system.openExternal('")
            + c.path + "') end end }");
        run(h);
        if (!c.opens[0]) {
            EXPECT_TRUE(opened.empty()) << opened.front();
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.opens);
            EXPECT_EQ(depthAtOpening[0], 0);
        }
        if (std::string(c.opens) == "vario") {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_TRUE(screentext::showsTitle(frames[0], MSG_VARIO));
        }
        Lua::close();
        config.model.lua.clear();
    }
}

// A C function of the test: runs a modal probe form while the application's call is running.
int modalProbe(lua_State*)
{
    FormManager::instance()->addForm(new ProbeForm, true);
    return 0;
}

TEST_F(External, AScreenThatRestartsTheEngineWaitsForTheOutermostStep)
{
    Harness h;
    startApp("return { init = function(v) inits = (inits or 0) + 1 end,"
             " loop = function() steps = (steps or 0) + 1"
             "  if steps == 2 and modal then system.openExternal(':selectModel') modal() end end }");
    lua_register(Lua::L, "modal", modalProbe);
    run(h);
    // The probe ran inside the application's call; model selection came only after it, at depth 0,
    // and closed and reopened the engine.
    ASSERT_EQ(opened, (std::vector<std::string>{"probe", "select model"}));
    EXPECT_EQ(depthAtOpening[0], 1);
    EXPECT_EQ(depthAtOpening[1], 0);
    ASSERT_TRUE(Lua::isActive());
    lua_getglobal(Lua::L, "modal");
    EXPECT_TRUE(lua_isnil(Lua::L, -1));  // a new state
    lua_getglobal(Lua::L, "inits");
    EXPECT_EQ(lua_tointeger(Lua::L, -1), 1);
    lua_getglobal(Lua::L, "steps");
    EXPECT_GT(lua_tointeger(Lua::L, -1), 0);  // and it runs
    lua_pop(Lua::L, 3);
}

// An application asking for a screen in every step stacks one screen on the other until the
// manager refuses the next; the console says so and the transmitter runs on. Each open screen
// holds a loop on the thread's stack, which a stack without end would exhaust.
TEST_F(External, AScreenAskedInEveryStepStopsAtTheDeepestStack)
{
    Harness h;
    Lua::clearTextLines();
    startApp("return { loop = function() system.openExternal(':info') end }");
    unsigned deepest = 0;
    int ticksAtTheBound = 0;
    h.onPause = [&] {
        deepest = std::max(deepest, unsigned(formVec.count));
        if (formVec.count >= FormManager::MAX_OPEN_FORMS && ++ticksAtTheBound == 20)
            h.stop();
    };
    h.run(new ProbeForm, 4000);
    EXPECT_EQ(deepest, FormManager::MAX_OPEN_FORMS);
    EXPECT_EQ(ticksAtTheBound, 20);
    char console[4096];
    Lua::copyConsole(console, sizeof console);
    EXPECT_NE(std::string(console).find("openExternal: :info not opened, too many screens open"),
              std::string::npos)
        << console;
    h.closeAll();
    EXPECT_EQ(formVec.count, 0u);
}

// A screen asked for in the last step before the engine closes (another model selected, the
// applications reloaded) opens neither while the engine closes, where its loop would run the
// applications' loops inside the close, nor later under the next engine.
TEST_F(External, ClosingTheEngineDropsTheScreenAskedFor)
{
    Harness h;
    startApp("return { loop = function() system.openExternal(':info') end }");
    ASSERT_EQ(Lua::runStep(Lua::APP_LOOP, 0), 0);  // the request waits for the next step
    int screensOpened = 0;
    h.onPause = [&] {
        ++screensOpened;
        h.stop();  // a screen opened: end its loop
    };
    Lua::close();
    EXPECT_EQ(screensOpened, 0);
    EXPECT_EQ(formVec.count, 0u);
    h.onPause = nullptr;
    // The next engine's apps ask for nothing; a step opens nothing.
    startApp("return { loop = function() end }");
    run(h);
    EXPECT_TRUE(opened.empty()) << opened.front();
}

}  // namespace test_luaexternal
