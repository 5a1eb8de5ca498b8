#pragma once
// A byte ring buffer on the large-buffer heap: the serial library's receive buffer. One byte
// always stays free, so a full buffer never looks empty.

#include <cstdint>

class Buffer {
public:
    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Allocates n bytes: 1, or 0 (size 0) when the heap refuses.
    int init(uint32_t n);
    // Frees owned storage; size and flags 0.
    void deInit();
    void clear();
    // Bytes stored now (at most size - 1).
    uint32_t getFull() const;
    // What fits of n bytes: the count stored; the rest is dropped.
    uint32_t write(const uint8_t* bytes, uint32_t n);
    // Up to n stored bytes into out, oldest first: the count.
    uint32_t read(uint8_t* out, uint32_t n);

    uint32_t size = 0;
    uint32_t head = 0;
    uint32_t tail = 0;
    uint8_t* data = nullptr;
    uint8_t flags = 0;

    static constexpr uint8_t INITIALISED = 0x01;
    static constexpr uint8_t OWNED = 0x02;
};
