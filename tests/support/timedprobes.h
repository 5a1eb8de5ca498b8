#pragma once
// Checks run at given harness times while a form runs: each probe runs once, at the first loop
// pause at its time, however many pauses share it.
//
//   TimedProbes probes(h);
//   probes.at(400, [&] { frame = h.frame(); });

#include "formharness.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace timedprobes {

class TimedProbes {
public:
    explicit TimedProbes(formharness::Harness& h)
    {
        h.onPause = [this, &h] {
            const auto p = probes.find(h.now());
            if (p == probes.end())
                return;
            const std::function<void()> probe = p->second;
            probes.erase(p);
            probe();
        };
    }
    void at(uint32_t t, std::function<void()> probe) { probes[t] = std::move(probe); }

private:
    std::map<uint32_t, std::function<void()>> probes;
};

}  // namespace timedprobes
