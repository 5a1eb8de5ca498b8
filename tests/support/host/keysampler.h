#pragma once
// Test-only watch over one key bit of the key word while the window holds it by itself (a close
// request presses Power for a while): a thread of its own samples buttonStates every
// millisecond. The hold is bounded from both sides, so a busy machine that samples late widens
// the bounds but never puts the true hold outside them: the constructor returns only once the
// thread has taken its first sample, so a press that follows it has a sample before it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class KeySampler {
public:
    explicit KeySampler(uint32_t key);
    ~KeySampler();
    KeySampler(const KeySampler&) = delete;
    KeySampler& operator=(const KeySampler&) = delete;

    // Ends the sampling (also done by the destructor).
    void stop();

    bool seen() const { return m_seen.load(); }
    bool released() const { return m_released.load(); }
    // Real milliseconds the key was held at least (first to last sample that saw it) and at most
    // (last sample before it to first sample after it); -1 while it has not been seen, or for
    // atMost also while it is held.
    int heldAtLeast() const { return m_atLeast.load(); }
    int heldAtMost() const { return m_atMost.load(); }

private:
    void run();

    const uint32_t m_key;
    std::atomic<bool> m_sampling{true};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_seen{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_atLeast{-1};
    std::atomic<int> m_atMost{-1};
    std::thread m_thread;
};
