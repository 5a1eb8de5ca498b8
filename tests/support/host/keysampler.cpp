/*
 * Polls the key's mask in buttonStates from a private thread and turns the sample times into a
 * lower and an upper bound on the hold. The loop ends by itself after the first watched release,
 * or earlier through stop().
 */
#include "keysampler.h"

#include "platform/firmware_clock.h"

namespace {

int msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

// m_thread is declared last, so the atomics run() uses are initialised before the thread starts.
KeySampler::KeySampler(uint32_t key) : m_key(key), m_thread([this] { run(); })
{
    while (!m_started.load())
        std::this_thread::yield();
}

KeySampler::~KeySampler()
{
    stop();
}

void KeySampler::stop()
{
    m_sampling = false;
    if (m_thread.joinable())
        m_thread.join();
}

void KeySampler::run()
{
    using clock = std::chrono::steady_clock;
    clock::time_point lastOff = clock::now();
    clock::time_point firstOn{};
    // A key already held at the first sample has no sample before that press: it is skipped,
    // and the next press is watched.
    bool heldBefore = buttonStates.load() & m_key;
    m_started = true;
    while (m_sampling && !m_released) {
        const clock::time_point now = clock::now();
        const bool held = buttonStates.load() & m_key;
        if (heldBefore) {
            heldBefore = held;
            lastOff = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (held && !m_seen) {
            firstOn = now;
            m_seen = true;
        }
        if (held)
            m_atLeast = msBetween(firstOn, now);
        else if (m_seen) {
            // With samples at 10 ms (up), 11 and 14 (down) and 15 (up), the bounds are 3 and 5.
            // Storing this before m_released lets a reader who sees released() find it set.
            m_atMost = msBetween(lastOff, now);
            m_released = true;
        } else {
            lastOff = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
