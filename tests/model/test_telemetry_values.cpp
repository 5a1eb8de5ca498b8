// The sensor list: a record's values, its display unit, the lookups (sorting an unsorted list
// first), the records made from the VKM slots and the rank of equal device names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "modeltest.h"
#include "telemetrytest.h"

namespace test_telemetry_values {

using namespace telemetrytest;

namespace {

// Builds a record that has not yet received a value. The copies stop one byte short of each field,
// so a long text is cut and the last byte stays as the constructor left it.
Telemetry sensor(uint32_t id, uint8_t param, const char* label = "", const char* unit = "")
{
    Telemetry t(id, param);
    std::strncpy(t.label, label, sizeof t.label - 1);
    std::strncpy(t.unit, unit, sizeof t.unit - 1);
    return t;
}

// Builds a slot on protocol 1 with unit "V" and one decimal. The size in bytes goes into flags;
// the value bytes and dataMarker are left to the test that needs them.
VKMParam slot(uint32_t id, uint8_t pin, uint8_t address, uint8_t size, const char* label)
{
    VKMParam p;
    p.deviceId = id;
    p.pin = pin;
    p.protocol = 1;
    p.address = address;
    p.flags = size;
    std::strncpy(p.label, label, sizeof p.label - 1);
    std::strncpy(p.unit, "V", sizeof p.unit - 1);
    p.decimals = 1;
    return p;
}

}  // namespace

// The first value sets both bits of 0x06 and fills the current, shown, lowest, highest and first
// readings alike. Later values move only the current one and the limits, so 50, 80 and -20 end
// with limits of -20 and 80.
TEST(TelemetryRecord, FirstValueFillsEveryReadingThenMinMaxFollow)
{
    Telemetry t(0xA821, 1);
    t.setValue(1, 50, 1);
    EXPECT_EQ(t.age, 0);
    EXPECT_EQ(t.flags & 0x06, 0x06);
    EXPECT_EQ(t.value, 50);
    EXPECT_EQ(t.shownValue, 50);
    EXPECT_EQ(t.minValue, 50);
    EXPECT_EQ(t.maxValue, 50);
    EXPECT_EQ(t.firstValue, 50);
    t.setValue(1, 80, 1);
    t.setValue(1, -20, 1);
    EXPECT_EQ(t.value, -20);
    EXPECT_EQ(t.shownValue, 50);  // same scale: the screens copy it when they draw
    EXPECT_EQ(t.minValue, -20);
    EXPECT_EQ(t.maxValue, 80);
    EXPECT_EQ(t.firstValue, 50);
}

// Limits stored at the old scale must be converted before the new value is compared with them.
// Going from 2 decimals to 0, -129 and 129 become -1 and 1, and a new value of 5 then raises the
// highest to 5. Compared first, 5 would have been lost below 129.
TEST(TelemetryRecord, ChangedDecimalsRescaleMinMaxBeforeTheNewValueCounts)
{
    struct Case {
        uint8_t oldType, newType, oldDecimals, newDecimals;
        int32_t min, max, v;
        int32_t wantMin, wantMax, wantShown;
    };
    // In the last row both limits are too large after scaling and stop at INT32_MAX; the new value
    // 0 then becomes the lowest. The shown value equals the new one in every row, because each
    // changes the type or the decimals.
    const Case cases[] = {
        {1, 1, 1, 2, -45, 123, 100, -450, 1230, 100},  // min and max times ten, then compared
        {1, 1, 2, 0, -129, 129, 0, -1, 1, 0},          // divided, truncated toward zero
        {1, 1, 2, 0, -129, 129, 5, -1, 5, 5},
        {5, 5, 0, 1, 10, 20, 15, 10, 20, 15},                // times and dates are no scale
        {9, 9, 1, 2, 10, 20, 30, 10, 30, 30},                // nor are GPS positions
        {1, 5, 1, 2, 10, 20, 15, 10, 20, 15},                // the new type decides
        {1, 4, 1, 1, 10, 20, 15, 10, 20, 15},                // a type change alone moves shownValue
        {1, 1, 0, 9, 1000000, 2000000, 0, 0, INT32_MAX, 0},  // held in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldDecimals) + "->" + std::to_string(c.newDecimals) + " type "
                     + std::to_string(c.newType));
        Telemetry t(0xA821, 1);
        // The lower value goes in first and fills both limits, then the second call raises only
        // the highest. The third call is the one under test.
        t.setValue(c.oldType, c.min, c.oldDecimals);
        t.setValue(c.oldType, c.max, c.oldDecimals);
        t.setValue(c.newType, c.v, c.newDecimals);
        EXPECT_EQ(t.minValue, c.wantMin);
        EXPECT_EQ(t.maxValue, c.wantMax);
        EXPECT_EQ(t.shownValue, c.wantShown);
        EXPECT_EQ(t.decimals, c.newDecimals);
        EXPECT_EQ(t.dataType, c.newType);
    }
}

// Type 9 keeps its readings, so a position survives with value 99 and limits 77 and 99, while the
// other types go to 0. For all three the age becomes 255 and the 0x06 bits are cleared, but bit
// 0x01 stays.
TEST(TelemetryRecord, ResetForgetsValuesButAGpsPositionKeepsThem)
{
    for (uint8_t type : {1, 5, 9}) {
        Telemetry t(0xA821, 1);
        t.setValue(type, 77, 0);
        t.setValue(type, 99, 0);
        t.reset();
        EXPECT_EQ(t.age, 255);
        EXPECT_EQ(t.flags & 0x06, 0);
        EXPECT_EQ(t.flags & 0x01, 0x01);
        EXPECT_EQ(t.value, type == 9 ? 99 : 0) << int(type);
        EXPECT_EQ(t.maxValue, type == 9 ? 99 : 0);
        EXPECT_EQ(t.minValue, type == 9 ? 77 : 0);
        // The next value starts over.
        t.setValue(type, 5, 0);
        // The cleared 0x06 bits make 5 count as a first value again. Compared with the leftover 0
        // of types 1 and 5, the lowest would have stayed 0; for type 9 it is firstValue that shows
        // the fresh start.
        EXPECT_EQ(t.minValue, 5);
        EXPECT_EQ(t.firstValue, 5);
    }
}

// The unit index picks a replacement from the choices for that unit. An index without a choice,
// such as 7 for "m", gives the unit back unchanged, and so does a unit without choices, such as
// "V". Case matters: "M" is not "m".
TEST(TelemetryRecord, ConvertedUnitFollowsTheChosenUnitAndFahrenheit)
{
    TelemetryGuard guard;
    struct Case {
        const char* unit;
        uint8_t index;
        int32_t fahrenheit;
        const char* shown;
    };
    // The temperature rule wants exactly two characters with "C" as the second: "xC" is converted,
    // while "C" alone and the three-character unit are not. The literals are split because C is a
    // hexadecimal digit and would otherwise be read as part of the \xB0 escape.
    const Case cases[] = {
        {"m", 2, 0, "ft."},
        {"m", 7, 0, "m"},
        {"m", 5, 0, "m"},
        {"m/s", 1, 0, "km/h"},
        {"kPa", 4, 0, "b"},
        {"ml", 3, 0, "floz"},
        {"mlM", 3, 0, "gpm"},
        {"mlM", 4, 0, "mlM"},
        {"\xB0"
         "C",
         0, 1,
         "\xDF"
         "F"},
        {"\xB0"
         "C",
         0, 0,
         "\xB0"
         "C"},
        {"xC", 0, 1,
         "\xDF"
         "F"},
        {"C", 0, 1, "C"},
        {"\xB0"
         "CC",
         0, 1,
         "\xB0"
         "CC"},
        {"V", 2, 1, "V"},
        {"M", 2, 0, "M"},
        {"", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.index));
        config.temperatureFahrenheit = c.fahrenheit;
        Telemetry t = sensor(0xA821, 1, "x", c.unit);
        t.unitIndex = c.index;
        EXPECT_STREQ(t.getConvertedUnit(), c.shown);
    }
    // A unit filling its five bytes without a terminating zero is read as five bytes at most.
    Telemetry full(0xA821, 1);
    // memcpy fills the last byte too, which sensor() would have left alone. The check reads
    // exactly five bytes and so does not rely on a terminator.
    std::memcpy(full.unit, "abcde", 5);
    EXPECT_EQ(std::string(full.getConvertedUnit(), 5), "abcde");
}

// With one record only index 0 is valid; -1 and the count itself are the nearest wrong values on
// either side.
TEST(SensorList, IndexOutsideTheListsGivesNull)
{
    Model m(8);
    m.telemDetect.append(sensor(0xA821, 0));
    EXPECT_EQ(m.getTelemetry(-1), nullptr);
    EXPECT_EQ(m.getTelemetry(1), nullptr);
    EXPECT_NE(m.getTelemetry(0), nullptr);
    const int controls = m.telemControls.count;
    EXPECT_EQ(m.getTelemetryControl(-1), nullptr);
    EXPECT_EQ(m.getTelemetryControl(controls), nullptr);
    // An empty control list has no last entry to compare, so this check is made only when there is
    // one.
    if (controls > 0) {
        EXPECT_EQ(m.getTelemetryControl(controls - 1), &m.telemControls.data[controls - 1]);
    }
}

// Expected order: 0xA300, 0xA821 with parameter 1, 0xA821 with parameter 3, 0x7FFFFFFF,
// 0x8000A821, 0xFFFFFFFF. A signed comparison would put the last two first.
TEST(SensorList, LookupsSortAnUnsortedListByUnsignedIdThenParameter)
{
    Model m(8);
    // As the model file appends them: in any order, the sorted flag cleared.
    const uint32_t ids[] = {0x8000A821u, 0xA821, 0x7FFFFFFFu, 0xA300, 0xFFFFFFFFu, 0xA821};
    const uint8_t params[] = {1, 3, 2, 0, 255, 1};
    for (int i = 0; i < 6; i++)
        m.telemDetect.append(sensor(ids[i], params[i]));
    ASSERT_FALSE(m.telemDetect.flags & VECTOR_SORTED);
    for (int i = 0; i < 6; i++) {
        // Starts at a number that is neither a valid index nor the -1 for "not found", so a lookup
        // that fails to write it is noticed.
        int index = -2;
        // The first of these lookups sorts the list and moves its records. Pointers or indexes
        // taken before that point may then refer to another record.
        Telemetry* t = m.getTelemetryByIdPtr(ids[i], params[i], &index);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->id, ids[i]);
        EXPECT_EQ(t->param, params[i]);
        EXPECT_EQ(&m.telemDetect.data[index], t);
    }
    EXPECT_TRUE(m.telemDetect.flags & VECTOR_SORTED);
    EXPECT_TRUE(sortedAndBounded(m));
    // The top bit set sorts after every id without it.
    EXPECT_EQ(m.telemDetect.data[3].id, 0x7FFFFFFFu);
    EXPECT_EQ(m.telemDetect.data[4].id, 0x8000A821u);
    EXPECT_EQ(m.telemDetect.data[5].id, 0xFFFFFFFFu);

    // Starts at 0, a valid index, so the -1 must come from the lookup. The index pointer may also
    // be null, and the lookup by value answers a missing record with an empty one of age 255.
    int index = 0;
    EXPECT_EQ(m.getTelemetryByIdPtr(0xA821, 2, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(m.getTelemetryByIdPtr(0xA821, 2, nullptr), nullptr);
    const Telemetry absent = m.getTelemetryById(0xA821, 2);
    EXPECT_EQ(absent.id, 0u);
    EXPECT_EQ(absent.param, 0);
    EXPECT_EQ(absent.age, 255);
    // An empty list answers too.
    Model empty(8);
    EXPECT_EQ(empty.getTelemetryByIdPtr(0xA821, 1, &index), nullptr);
    EXPECT_EQ(index, -1);
}

// Id 14 stands for the VKM slots, and the parameter is the slot index plus one, so slot 2 answers
// to parameter 3. The record is built from the slot, never taken from the sensor list.
TEST(SensorList, InnerIdsAnswerOnlyTheVkmSlots)
{
    Model m(8);
    VKMParam p = slot(0x44332211, 2, 4, 2, "Servo current");
    // Two bytes, low byte first and signed: 0xFF38 is 65336, and minus 65536 that gives -200.
    p.value[0] = 0x38;
    p.value[1] = 0xFF;  // -200
    p.dataMarker = 0;
    ASSERT_TRUE(m.setVKMTelemetryParam(2, p));
    // A sensor with an inner id in the list is not what the lookup answers.
    m.telemDetect.append(sensor(14, 3, "list"));

    const Telemetry t = m.getTelemetryById(14, 3);
    EXPECT_EQ(t.id, 14u);
    EXPECT_EQ(t.param, 3);
    EXPECT_STREQ(t.label, "Servo current");
    EXPECT_STREQ(t.unit, "V");
    EXPECT_EQ(t.flags, 0x23);
    EXPECT_EQ(t.decimals, 1);
    EXPECT_EQ(t.value, -200);
    EXPECT_EQ(t.shownValue, -200);
    EXPECT_EQ(t.minValue, 0);
    EXPECT_EQ(t.age, 0);

    // A marker of 0xFF means that the slot has no value: bit 0x02 disappears from the flags, 0x23
    // becoming 0x21.
    m.vkmData[2].dataMarker = 0xFF;
    EXPECT_EQ(m.getTelemetryById(14, 3).flags, 0x21);
    // Parameters 0 and 17 match no slot, and the other two ids do not stand for the slots. All of
    // them get the empty record.
    const std::pair<uint32_t, uint8_t> defaults[] = {{14, 17}, {14, 0}, {5, 1}, {99, 3}};
    for (auto [id, param] : defaults) {
        const Telemetry d = m.getTelemetryById(id, param);
        EXPECT_EQ(d.id, 0u) << id << "/" << int(param);
        EXPECT_EQ(d.age, 255);
    }
    EXPECT_EQ(m.getTelemetryById(100, 0).age, 255);
}

// Five records are expected: three from the list, then slots 0 and 9 as parameters 1 and 10. Slot
// 5 has pin 0 and counts as unused.
TEST(SensorList, AllRecordsCopyTheListThenTheUsedSlots)
{
    Model m(8);
    for (uint8_t i = 1; i <= 3; i++)
        m.telemDetect.append(sensor(0xA821, i));
    m.telemDetect.sort();
    m.setVKMTelemetryParam(0, slot(0x11, 1, 0, 1, "a"));
    m.setVKMTelemetryParam(5, slot(0x11, 0, 0, 1, "no pin"));
    m.setVKMTelemetryParam(9, slot(0x22, 3, 2, 2, "b"));

    struct Case {
        const char* name;
        uint16_t limit;
        bool fixed;
        int refuse;  // the n-th next allocation fails
        uint16_t count;
        bool failed;
    };
    // If the list cannot be copied, because the target may not grow or the allocation fails, the
    // slots are still added. Two of them fit a limit of 2, which gives the count of 2; only the
    // refused allocation sets the failure flag.
    const Case cases[] = {
        {"grows", 2, false, 0, 5, false},
        {"small and fixed: no copy", 2, true, 0, 2, false},
        {"roomy and fixed", 10, true, 0, 5, false},
        {"heap refuses", 2, false, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector<Telemetry> out(c.limit, c.fixed);
        // A leftover record that must be gone afterwards; if it were kept, the counts would be one
        // too high.
        out.append(sensor(1, 1));
        // Armed only after the vector has been built and filled, so that the refusal hits the copy
        // and not the setup. It is switched off again before the checks.
        if (c.refuse)
            fwRefuseAllocation(c.refuse);
        m.getTelemetryAll(out);
        fwRefuseAllocation(0);
        ASSERT_EQ(out.count, c.count);
        EXPECT_EQ((out.flags & VECTOR_ALLOC_FAILED) != 0, c.failed);
        // The slots come last, in slot order.
        EXPECT_EQ(out.data[c.count - 2].param, 1);
        EXPECT_STREQ(out.data[c.count - 2].label, "a");
        EXPECT_EQ(out.data[c.count - 1].param, 10);
        if (c.count == 5) {
            EXPECT_EQ(out.data[0].id, 0xA821u);
            // The target ends with room for 80 records in both five-record cases, even for the
            // fixed one that began with 10.
            EXPECT_EQ(out.limit, 80);
        }
    }

    // A full list leaves no room for the slots.
    Model full(8);
    for (uint32_t i = 0; i < MAX_SENSORS; i++)
        ASSERT_EQ(full.telemDetect.append(sensor(1000 + i, 1)), 0);
    full.setVKMTelemetryParam(0, slot(0x11, 1, 0, 1, "a"));
    Vector<Telemetry> out;
    full.getTelemetryAll(out);
    EXPECT_EQ(out.count, MAX_SENSORS);
}

// Name entries, those with parameter 0, that share a label are numbered from 1 in list order. A
// name that occurs once gets 0, and so does a value record. If the value named "Vario" were
// counted, 0xA822 would get 3 instead of 2.
TEST(SensorList, EqualDeviceNamesAreRankedInListOrder)
{
    Model m(8);
    m.telemDetect.append(sensor(0xA300, 0, "GPS"));
    m.telemDetect.append(sensor(0xA821, 0, "Vario"));
    m.telemDetect.append(sensor(0xA821, 1, "Vario"));  // a value, not a name entry
    m.telemDetect.append(sensor(0xA822, 0, "Vario"));
    m.telemDetect.append(sensor(0xA823, 0, "Vario"));
    m.telemDetect.append(sensor(0xA900, 0, "MUI"));
    m.telemDetect.sort();
    struct Case {
        uint32_t id;
        uint8_t param;
        int rank;
    };
    const Case cases[]
        = {{0xA821, 0, 1}, {0xA822, 0, 2}, {0xA823, 0, 3}, {0xA300, 0, 0}, {0xA900, 0, 0}, {0xA821, 1, 0}};
    for (const Case& c : cases) {
        // The ranking takes a pointer to a record, so each one is looked up in the list itself
        // rather than built as a copy.
        Telemetry* t = m.getTelemetryByIdPtr(c.id, c.param, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(m.getSensorLabelOrder(t), c.rank) << std::hex << c.id;
    }
    EXPECT_EQ(m.getSensorLabelOrder(nullptr), 0);
}

TEST(SensorList, ResetClearsEveryRecordsRunTimeState)
{
    Model m(8);
    // The type also serves as the parameter, which makes the two records distinct. Type 9 is
    // included because it keeps its value of 42 through the reset, while type 1 falls back to 0.
    for (uint8_t type : {1, 9}) {
        Telemetry t = sensor(0xA821, type);
        t.setValue(type, 42, 1);
        m.telemDetect.append(t);
    }
    m.resetTelemetry();
    for (unsigned i = 0; i < m.telemDetect.count; i++) {
        const Telemetry& t = m.telemDetect.data[i];
        EXPECT_EQ(t.age, 255);
        EXPECT_EQ(t.flags & 0x06, 0);
        EXPECT_EQ(t.value, t.dataType == 9 ? 42 : 0);
    }
}

}  // namespace test_telemetry_values
