/*
 * Collects what a picture depends on into one fixed buffer through addBytes and compares two such
 * records; clear must run before a state is filled anew.
 */
#include "gui/shownstate.h"

#include "gui/image.h"

#include <cstring>
#include <initializer_list>

void ShownState::clear()
{
    length = 0;
    known = 1;
}

void ShownState::addBytes(const void* data, size_t size)
{
    if (!known)
        return;
    if (size > size_t(CAPACITY - length)) {
        // Data that does not fit is dropped whole, and later additions are ignored until clear, so
        // a shortened record cannot pass as equal.
        known = 0;
        return;
    }
    std::memcpy(bytes + length, data, size);
    length = uint16_t(length + size);
}

void ShownState::addText(const char* text)
{
    // The leading byte tells null (0) from an empty text (1, then the terminator).
    add(uint8_t(text != nullptr));
    if (text)
        addBytes(text, std::strlen(text) + 1);
}

bool ShownState::sameAs(const ShownState& other) const
{
    return known && other.known && length == other.length && std::memcmp(bytes, other.bytes, length) == 0;
}

void describeTelemetry(ShownState& state, const Telemetry& record)
{
    for (int32_t field :
         {int32_t(record.id), int32_t(record.param), int32_t(record.flags), int32_t(record.decimals),
          int32_t(record.dataType), record.shownValue, record.minValue, record.maxValue,
          int32_t(record.age == 0xFF), int32_t(record.unitIndex)})
        state.add(field);
    state.addBytes(record.label, sizeof record.label);
    state.addBytes(record.unit, sizeof record.unit);
}

void describeImage(ShownState& state, const Image* image)
{
    state.add(image != nullptr);
    if (!image)
        return;
    // The pointer stands for the pixels, so pixels changed in place go unnoticed.
    state.add(image->data);
    state.add(image->width);
    state.add(image->height);
    state.add(image->bpp);
}
