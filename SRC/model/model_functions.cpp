// The model's functions: order, lookup, adding and removing them together
// with their per-flight-mode settings, and the servo-code mapping.

#include "model/config.h"
#include "model/model.h"

namespace {

// Removes every element whose code matches, later elements moving down.
template<class T, class Code> void removeMatching(Vector<T>& list, Code code)
{
    // Runs from the end so that a removal only moves elements already tested. Going forward,
    // removing element 2 would put the old element 3 in its place and the loop would step over it.
    // An empty list never enters the body.
    for (unsigned i = list.count; i-- > 0;) {
        if (code(list.data[i]))
            removeAt(list, i);
    }
}

// The defaults a new function setting gets for its code.
FunctionSpec newFunctionSpec(int16_t code)
{
    FunctionSpec shaping(code);
    if (code == FUNC_GYRO1 || code == FUNC_GYRO2 || code == FUNC_GYRO3 || code == FUNC_GOVERNOR) {
        int8_t out = code == FUNC_GOVERNOR ? 100 : 50;
        // The three points lie on a straight line through zero: the governor gets -100, 0, 100 for
        // inputs -100, 0, 100, and the gyros get half of that, -50, 0, 50.
        shaping.curveType = 12;
        shaping.pointsIn[0] = -100;
        shaping.pointsIn[1] = 0;
        shaping.pointsIn[2] = 100;
        shaping.pointsOut[0] = static_cast<int8_t>(-out);
        shaping.pointsOut[1] = 0;
        shaping.pointsOut[2] = out;
    }
    return shaping;
}

// The cast folds both limits into one test: a negative code becomes a large number, -1 turning
// into 65535, so only 0..43 get through.
bool isIgnoredCode(short code)
{
    return static_cast<uint16_t>(code) > 43;
}

}  // namespace

int Model::addFunction(ModelFunction& f)
{
    int8_t channelsBefore[4];
    for (int i = 0; i < 4; i++)
        channelsBefore[i] = trSwitches[i].channel;
    // The sorted flags are saved before anything is appended, so that a refusal can put them back
    // along with the old contents.
    uint8_t sortedBefore[MAX_FLIGHT_MODES];
    for (int m = 0; m < MAX_FLIGHT_MODES; m++)
        sortedBefore[m] = flightModes[m].functionSpecs.flags & VECTOR_SORTED;
    uint8_t functionsSorted = functions.flags & VECTOR_SORTED;

    if (functions.append(f))
        return 1;
    ModelFunction& added = functions.data[functions.count - 1];

    // Trainer channel: one past the largest in use, when there is room.
    int n = config.channelCount;
    int largest = 0;
    for (unsigned i = 0; i < functions.count; i++) {
        if (functions.data[i].trainerChannel > largest)
            largest = functions.data[i].trainerChannel;
    }
    int firstFree;
    // With 8 channels and 5 the largest in use, the function gets 6 and the trainer entries get 7,
    // 8, 0, 0; once an entry is 0, those after it are 0 too.
    if (largest + 1 <= n) {
        added.trainerChannel = static_cast<int8_t>(largest + 1);
        firstFree = largest + 2;
    } else {
        added.trainerChannel = 0;
        firstFree = 1;
    }

    // The trainer entries take the channels that follow.
    trSwitches[0].channel = static_cast<int8_t>(firstFree < n ? firstFree : 0);
    for (int i = 1; i < 4; i++) {
        int previous = trSwitches[i - 1].channel;
        trSwitches[i].channel = static_cast<int8_t>(previous == n ? 0 : previous > 0 ? previous + 1 : 0);
    }

    // One setting per flight mode in use, index-parallel to the functions.
    for (int m = 0; m < flightModeCount; m++) {
        Vector<FunctionSpec>& specs = flightModes[m].functionSpecs;
        // The function is already appended, so a mode in step holds one setting fewer. Appending
        // to a mode with any other count would pair settings with the wrong functions.
        bool refused = specs.count != functions.count - 1;
        if (!refused && specs.append(newFunctionSpec(f.code))) {
            specs.flags |= VECTOR_ALLOC_FAILED;
            refused = true;
        }
        if (refused) {
            // Take back exactly what this call added, so that a function
            // already present with the same code survives.
            for (int k = 0; k < m; k++) {
                flightModes[k].functionSpecs.removeLast();
                flightModes[k].functionSpecs.flags |= sortedBefore[k];
            }
            functions.removeLast();
            functions.flags |= functionsSorted;
            for (int i = 0; i < 4; i++)
                trSwitches[i].channel = channelsBefore[i];
            return 1;
        }
    }
    // Sorting has to wait until every mode has its setting, because the rollback above relies on
    // the new elements being last. Both lists sort by the same key, so they stay parallel: codes
    // 1, 5, 14 plus a new 3 become 1, 3, 5, 14 in each. The reference to the added element must
    // not be used after this.
    sortFunctions();
    return 0;
}

// Settings are matched by their own function id, not by the function's position. Mixes and servos
// that refer to the code are left as they are.
void Model::deleteFunction(short code)
{
    if (isIgnoredCode(code))
        return;
    for (int m = 0; m < flightModeCount; m++)
        removeMatching(flightModes[m].functionSpecs,
                       [code](const FunctionSpec& s) { return s.functionId == code; });
    removeMatching(functions, [code](const ModelFunction& f) { return f.code == code; });
}

void Model::clearFunctions()
{
    // Covers the whole array, slots beyond flightModeCount included, unlike the loops that add and
    // delete functions.
    for (FlightMode& fm : flightModes) {
        fm.functionSpecs.clear();
        fm.functionSpecs.flags &= ~VECTOR_SORTED;
    }
    functions.clear();
    for (unsigned i = 0; i < servos.count; i++)
        servos.data[i].init();
}

// The lookup bisects, so the list must be in sort-key order. When nothing matches, *index receives
// the negative result and the return value is null. The pointer goes straight into the list, so
// adding, deleting or sorting functions can leave it on another function or on none.
ModelFunction* Model::getFunctionById(short code, int* index)
{
    int i = functions.find(FunctionKey{functionSortKey(code), code});
    if (index)
        *index = i;
    return i >= 0 ? &functions.data[i] : nullptr;
}

int Model::getFunctionIndexById(short code)
{
    return functions.find(FunctionKey{functionSortKey(code), code});
}

bool Model::hasFunction(short code)
{
    return !isIgnoredCode(code) && getFunctionIndexById(code) >= 0;
}

// Walks the sort keys of the user codes in ascending order and subtracts 114 to return to the
// code. With 14 and 15 taken, key 130 is the first one missing, which gives 16. The result is -1
// when all are taken.
int Model::findFreeUserFunction()
{
    if (functions.count == 0)
        return FUNC_USER_FIRST;
    for (int key = functionSortKey(FUNC_USER_FIRST); key <= functionSortKey(FUNC_USER_LAST); key++) {
        if (functions.find(FunctionKey{key, static_cast<int16_t>(key - 114)}) < 0)
            return key - 114;
    }
    return -1;
}

void Model::sortFunctions()
{
    for (int m = 0; m < flightModeCount; m++)
        flightModes[m].functionSpecs.sort();
    functions.sort();
    commands.sort();
}

short Model::convertServoToFunction(short c)
{
    struct Role {
        int16_t first, last;  // servo codes
        int16_t function;
    };
    static const Role roles[] = {
        {SERVO_AIL_FIRST, SERVO_AIL_LAST, FUNC_AILERON},
        {SERVO_FLP_FIRST, SERVO_FLP_LAST, FUNC_FLAP},
        {SERVO_RUD_FIRST, SERVO_RUD_LAST, FUNC_RUDDER},
        {SERVO_ELE_FIRST, SERVO_ELE_LAST, FUNC_ELEVATOR},
        {SERVO_THR_FIRST, SERVO_THR_LAST, FUNC_THROTTLE},
        {SERVO_GEA_FIRST, SERVO_GEA_LAST, FUNC_GEAR},
        {SERVO_BRK_FIRST, SERVO_BRK_LAST, FUNC_BRAKE},
        {SERVO_PIT_FIRST, SERVO_PIT_LAST, FUNC_COLLECTIVE},
        {SERVO_YAW, SERVO_YAW, FUNC_YAW},
        {SERVO_GOVERNOR, SERVO_GOVERNOR, FUNC_GOVERNOR},
        {SERVO_GYRO1, SERVO_GYRO1, FUNC_GYRO1},
        {SERVO_GYRO2, SERVO_GYRO2, FUNC_GYRO2},
        {SERVO_GYRO3, SERVO_GYRO3, FUNC_GYRO3},
        {SERVO_GIMBAL_ROLL, SERVO_GIMBAL_ROLL, FUNC_GIMBAL_ROLL},
        {SERVO_GIMBAL_PITCH, SERVO_GIMBAL_PITCH, FUNC_GIMBAL_PITCH},
        {SERVO_GIMBAL_YAW, SERVO_GIMBAL_YAW, FUNC_GIMBAL_YAW},
        {SERVO_MODE, SERVO_MODE, FUNC_MODE},
    };
    // Function codes pass through unchanged and are tested before the servo ranges. User servos
    // map by offset, the third user servo giving the third user function; a code that fits nowhere
    // ends as FUNC_NONE.
    if (c >= 1 && c <= FUNC_LAST)
        return c;
    if (c >= SERVO_USER_FIRST && c <= SERVO_USER_LAST)
        return static_cast<short>(FUNC_USER_FIRST + (c - SERVO_USER_FIRST));
    for (const Role& r : roles) {
        if (c >= r.first && c <= r.last)
            return r.function;
    }
    return FUNC_NONE;
}

short Model::getServoCount(short code) const
{
    if (code < 1 || code > FUNC_LAST)
        return 0;
    switch (code) {
    case FUNC_AILERON:
        if (modelType == MODEL_COPTER)
            return 1;
        switch (wingType) {
        case 0:
            return 1;
        case 1:
        case 2:
        case 3:
        case 5:
            return 2;
        case 4:
        case 6:
            return 4;
        default:
            return 0;
        }
    case FUNC_ELEVATOR:
        // Tail type 4 shares the aileron count, so the elevator then depends on the wing: wing
        // type 4 gives 4 for both. This call cannot recurse further, as the aileron case calls
        // nothing.
        if (tailType == 4)
            return getServoCount(FUNC_AILERON);
        if (modelType == MODEL_COPTER)
            return 1;
        if (tailType == 0)
            return 1;
        return tailType >= 1 && tailType <= 3 ? 2 : 0;
    case FUNC_RUDDER:
        switch (tailType) {
        case 0:
        case 2:
        case 4:
            return 1;
        case 1:
        case 3:
            return 2;
        default:
            return 0;
        }
    case FUNC_THROTTLE:
        return motorCount;
    case FUNC_BRAKE:
        return airbrakeServos;
    case FUNC_FLAP:
        switch (wingType) {
        case 2:
            return 1;
        case 3:
        case 4:
            return 2;
        case 5:
        case 6:
            return 4;
        default:
            return 0;
        }
    case FUNC_GEAR:
        return gearServos;
    case FUNC_GOVERNOR:
        return gyroFlags & GYRO_GOVERNOR ? 1 : 0;
    default:
        return 1;
    }
}

int Model::getFunctionIndexByTrimIndex(int pad)
{
    static const int16_t stickIds[4] = {1, 2, 4, 3};
    // The unsigned comparison also turns away negative pads before the table is read. Pads 2 and 3
    // map crosswise, to control ids 4 and 3.
    if (static_cast<unsigned>(pad) > 3)
        return -1;
    int throttle = -1;
    for (unsigned i = 0; i < functions.count; i++) {
        const ModelFunction& f = functions.data[i];
        if (f.control.sourceKind >= 0 || f.control.id != stickIds[pad])
            continue;
        // Throttle is only the fallback: another function on the same stick wins even if it comes
        // later in the list. The first throttle match is remembered and returned when the loop
        // finds nothing else, and -1 means that no function uses the stick.
        if (f.code != FUNC_THROTTLE)
            return static_cast<int>(i);
        if (throttle < 0)
            throttle = static_cast<int>(i);
    }
    return throttle;
}
