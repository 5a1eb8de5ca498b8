#pragma once
// Shared by the end-to-end runs of Lua applications: a seed whose ./Apps holds the applications
// and whose start-up model lists them.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <QDir>

#include <functional>
#include <string>
#include <vector>

#include "lua/luaengine.h"
#include "runtime/sdram_allocator.h"

namespace driverrun {

struct LuaAppFile {
    const char* name;  // in ./Apps
    std::string code;
};

// ./Apps holds `apps`, which the model lists in this order; `edit` changes the model further.
inline bool seedLuaApps(const QString& seed, const std::vector<LuaAppFile>& apps,
                        const std::function<void(Model&)>& edit = nullptr)
{
    if (get_used_size(sdram_heap) == 0)  // the model's list lives on the large-buffer heap
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    auto list = [&apps, &edit](Model& m) {
        for (const LuaAppFile& app : apps) {
            LuaAppCfg entry;
            entry.appID = int32_t(Lua::getIdFromString(app.name));
            m.lua.append(entry);
        }
        if (edit)
            edit(m);
    };
    if (!seedStartUpModel(seed, list) || !QDir().mkpath(seed + "/Apps"))
        return false;
    for (const LuaAppFile& app : apps)
        if (!writeFileBytes(seed + "/Apps/" + app.name, QByteArray::fromStdString(app.code)))
            return false;
    return true;
}

}  // namespace driverrun
