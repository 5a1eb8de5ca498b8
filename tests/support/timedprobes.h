#pragma once
// Checks run at given harness times while a form runs: each probe runs once, at the first loop
// pause at its time, however many pauses share it.
//
//   TimedProbes probes(h);
//   probes.at(400, [&] { frame = h.frame(); });
//
// A step given to the constructor runs at every pause first (a device's tick on the line).

#include "formharness.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace timedprobes {

class TimedProbes {
public:
    explicit TimedProbes(formharness::Harness& h, std::function<void()> eachPause = {})
    {
        h.onPause = [this, &h, eachPause = std::move(eachPause)] {
            if (eachPause)
                eachPause();
            const auto p = probes.find(h.now());
            if (p == probes.end())
                return;
            const std::function<void()> probe = p->second;
            probes.erase(p);  // once, however many pauses share the time
            probe();
        };
    }
    void at(uint32_t t, std::function<void()> probe) { probes[t] = std::move(probe); }

private:
    std::map<uint32_t, std::function<void()>> probes;
};

}  // namespace timedprobes
