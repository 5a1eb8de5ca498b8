// The model's timer list and the main-screen items of its flight modes.

#include "model/model.h"

namespace {

// Keeps the model's timers and, for each flight mode, the list of items shown on the main screen.
// Items refer to a timer by its id, not its position, so addTimer gives out an id before it adds
// the items, and deleteTimer removes both. Adding to several flight modes is all or nothing: when
// one list refuses, the lists before it drop the item again. Timer lookups, deleting and clearing
// work only while modelEditing is set.
TimerTelemList newItem(DisplayedType kind, short id)
{
    TimerTelemList item;
    item.flags = static_cast<uint8_t>(kind & DISPLAYED_KIND_MASK);
    item.id = id;
    item.param = 0;
    return item;
}

// Takes back the item appended to flight modes 0..count-1.
void dropLastItems(FlightMode* modes, int count)
{
    for (int m = 0; m < count; m++)
        modes[m].displayedItems.removeLast();
}

}  // namespace

// ---- timers ----------------------------------------------------------------------

Timer* Model::getTimer(int index)
{
    // The cast turns a negative index into a huge one, so one comparison covers both ends.
    if (!modelEditing || static_cast<unsigned>(index) >= timers.count)
        return nullptr;
    return &timers.data[index];
}

Timer* Model::getTimerById(short id)
{
    int i = getTimerIndexById(id);
    return i >= 0 ? &timers.data[i] : nullptr;
}

int Model::getTimerIndexById(short id)
{
    if (!modelEditing)
        return -1;
    for (unsigned i = 0; i < timers.count; i++) {
        if (timers.data[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int Model::addTimer(Timer& t)
{
    int16_t highest = 0;
    for (unsigned i = 0; i < timers.count; i++) {
        // Starting from the first id rather than 0 also suits a list of negative ids. Ids 1, 5, 3
        // give 6; an empty list gives 1.
        if (i == 0 || timers.data[i].id > highest)
            highest = timers.data[i].id;
    }
    if (timers.append(t))
        return 1;
    int16_t id = static_cast<int16_t>(highest + 1);
    timers.data[timers.count - 1].id = id;
    addDisplayedItem(DISPLAYED_TIMER, id);
    return 0;
}

void Model::deleteTimer(int index)
{
    if (!modelEditing || static_cast<unsigned>(index) >= timers.count)
        return;
    // Must come first, as the id is read from the entry that is about to go. An item left behind
    // could later show a new timer, since addTimer can give out a freed highest id again.
    deleteDisplayedItem(DISPLAYED_TIMER, timers.data[index].id);
    removeAt(timers, static_cast<unsigned>(index));
}

void Model::clearTimers(bool longToo)
{
    if (!modelEditing)
        return;
    for (unsigned i = 0; i < timers.count; i++) {
        timers.data[i].resetShort();
        if (longToo)
            timers.data[i].resetLong();
    }
}

// ---- main-screen items -------------------------------------------------------------

int Model::addDisplayedItem(int mode, DisplayedType kind, short id)
{
    if (mode < 0 || mode >= flightModeCount)
        return 4;
    TimerTelemList item = newItem(kind, id);
    if (!(commonFlags & COMMON_G_TELEM))
        return flightModes[mode].displayedItems.append(item) ? 1 : 0;

    // Common to all flight modes: every list takes the item at the same
    // position, or none does.
    unsigned n = flightModes[0].displayedItems.count;
    for (int m = 0; m < flightModeCount; m++) {
        Vector<TimerTelemList>& items = flightModes[m].displayedItems;
        // On unequal counts the append is skipped, and on failure list m took nothing, so just the
        // lists before m are taken back.
        if (items.count != n || items.append(item)) {
            dropLastItems(flightModes, m);
            return 1;
        }
    }
    return 0;
}

int Model::addDisplayedItem(DisplayedType kind, short id)
{
    TimerTelemList item = newItem(kind, id);
    // Appends to every flight mode whatever COMMON_G_TELEM says; the position may differ between
    // them.
    for (int m = 0; m < flightModeCount; m++) {
        if (flightModes[m].displayedItems.append(item)) {
            dropLastItems(flightModes, m);
            return 1;
        }
    }
    return 0;
}

void Model::deleteDisplayedItemByIndex(int mode, int item)
{
    unsigned i = static_cast<unsigned>(item);
    // With common items the mode is ignored and the same position goes from every list, which
    // keeps them aligned.
    if (commonFlags & COMMON_G_TELEM) {
        for (int m = 0; m < flightModeCount; m++)
            removeAt(flightModes[m].displayedItems, i);
        return;
    }
    if (static_cast<unsigned>(mode) < flightModeCount)
        removeAt(flightModes[mode].displayedItems, i);
}

void Model::deleteDisplayedItem(DisplayedType kind, short id)
{
    int32_t wanted = id;
    for (int m = 0; m < flightModeCount; m++) {
        Vector<TimerTelemList>& items = flightModes[m].displayedItems;
        // Running backwards, a removal does not move entries still to be checked, so duplicates go
        // as well.
        for (unsigned i = items.count; i-- > 0;) {
            const TimerTelemList& it = items.data[i];
            if ((it.flags & DISPLAYED_KIND_MASK) == kind && it.id == wanted)
                removeAt(items, i);
        }
    }
}

TimerTelemList* Model::getDisplayedItem(short item, short mode)
{
    // The item comes before the mode here, the reverse of deleteDisplayedItemByIndex.
    if (mode < 0 || mode >= flightModeCount)
        return nullptr;
    Vector<TimerTelemList>& items = flightModes[mode].displayedItems;
    if (item < 0 || item >= items.count)
        return nullptr;
    return &items.data[item];
}
