// The model's receivers: missing-receiver tests, pairing requests, accepting
// new receivers, and what the radio link reports to isNewReceiverDetected.

#include <gtest/gtest.h>

#include <string>

#include "modeltest.h"

namespace test_receivers {

namespace {

// Drives the model's receiver pairing by setting its ids and request flags, and the globals that
// carry what the radio link reports, then calling a model method and comparing the state left
// behind. A request flag marks a link that waits for a receiver: bind and the restart calls raise
// it, while clearReceiverDifferent and isNewReceiverDetected lower it. The larger tests walk a
// table of cases and write the inputs afresh for each row. GoogleTest builds a new fixture for
// each test, so the model starts fresh, but config, deviceSettings and the link's identifiers are
// globals and outlive it.
class ReceiverTest : public ::testing::Test {
protected:
    Model m{24};
};

// The device ids registered with deviceSettings, in order.
std::string devices()
{
    // The ids are joined by single spaces with none at the end, so ids 40 and 900 give "40 900"
    // and an empty list gives an empty string. The order counts in the comparisons.
    std::string s;
    for (unsigned i = 0; i < deviceSettings.devices.count; i++)
        s += (i ? " " : "") + std::to_string(deviceSettings.devices.data[i].id);
    return s;
}

// Changes only the double-path bit and the MIXMODE_DBL_MODE bits and keeps the other flags.
// dblMode is ORed in unshifted, so it must lie within that mask; a bit outside it would switch on
// some other mix mode flag.
void setDualMode(Model& m, bool dual, uint8_t dblMode)
{
    // The bit operations promote to int, hence the cast back to the flag byte.
    m.modelFlags
        = static_cast<uint8_t>(dual ? m.modelFlags | MODEL_HF_DOUBLE : m.modelFlags & ~MODEL_HF_DOUBLE);
    m.mixModeFlags = static_cast<uint8_t>((m.mixModeFlags & ~MIXMODE_DBL_MODE) | dblMode);
}

}  // namespace

// Checks when a link counts as different. On a single path or in double modes 1 and 2 each link is
// judged by its own id and request. In double modes 0 and 3 one missing id marks both links, as
// the rows with ids 4 and 0, and 0 and 5, show.
TEST_F(ReceiverTest, MissingReceiverTests)
{
    struct Case {
        const char* name;
        uint32_t id1, id2;
        bool dual;
        uint8_t dblMode;
        uint8_t pairing;  // ALARM_PAIRING_RX1 / RX2
        bool different1, different2;
    };
    // The first row has id 1 zero and no request, and the missing id alone makes link 1 different.
    // The third has both ids, and there the request alone does it.
    const Case cases[] = {
        {"no id 1, no request", 0, 5, false, 0, 0, true, false},
        {"both ids", 4, 5, false, 0, 0, false, false},
        {"pairing 1", 4, 5, false, 0, ALARM_PAIRING_RX1, true, false},
        {"pairing 2", 4, 5, false, 0, ALARM_PAIRING_RX2, false, true},
        {"single: no id 2", 4, 0, false, 0, 0, false, true},
        {"dual mode 0, both ids", 4, 5, true, 0, 0, false, false},
        {"dual mode 0, no id 2", 4, 0, true, 0, 0, true, true},
        {"dual mode 3, no id 1", 0, 5, true, 3, 0, true, true},
        {"dual mode 1, no id 2", 4, 0, true, 1, 0, false, true},
        {"dual mode 2, no id 1", 0, 5, true, 2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves all the rows, so every input a row names is written again before the
        // checks.
        m.receiverId1 = c.id1;
        m.receiverId2 = c.id2;
        setDualMode(m, c.dual, c.dblMode);
        // Both requests are cleared before the row's own is added. Otherwise the request of the
        // "pairing 1" row would still stand in the "pairing 2" row and make link 1 different there
        // too.
        m.alarmFlags
            = static_cast<uint8_t>((m.alarmFlags & ~(ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2)) | c.pairing);
        EXPECT_EQ(m.isReceiver1Different(), c.different1);
        EXPECT_EQ(m.isReceiver2Different(), c.different2);
    }
}

// A missing 900 MHz id counts only when RADIO_RX900 is set: id 0 gives false with no flags and
// true with that flag. A pending request gives true even with id 7 stored, with or without
// RADIO_RX900.
TEST_F(ReceiverTest, Missing900MHzReceiver)
{
    struct Case {
        uint8_t radio;
        uint32_t id;
        bool different;
    };
    const Case cases[] = {
        {0, 0, false},
        {RADIO_PAIRING900, 7, true},
        {RADIO_RX900, 0, true},
        {RADIO_RX900, 7, false},
        {RADIO_RX900 | RADIO_PAIRING900, 7, true},
    };
    for (const Case& c : cases) {
        m.radioFlags = c.radio;
        m.rxId900 = c.id;
        // The cast makes the stream print the flags as a number; a uint8_t would come out as a
        // character.
        EXPECT_EQ(m.isReceiver900Different(), c.different) << int(c.radio) << " " << c.id;
    }
}

// bind raises requests only for the links the model uses: all three on a double-path model with a
// 900 MHz receiver, just the first on a plain one. Each restart call then has to raise its own
// request and zero the id stored in the model.
TEST_F(ReceiverTest, BindAndRestartPairingSetTheRequests)
{
    setDualMode(m, true, 0);
    m.radioFlags = RADIO_RX900;
    m.bind();
    EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX1);
    EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX2);
    EXPECT_TRUE(m.radioFlags & RADIO_PAIRING900);

    // The expectations rely on a newly built model having a single path and no 900 MHz receiver.
    Model single(24);
    single.bind();
    EXPECT_TRUE(single.alarmFlags & ALARM_PAIRING_RX1);
    EXPECT_FALSE(single.alarmFlags & ALARM_PAIRING_RX2);
    EXPECT_FALSE(single.radioFlags & RADIO_PAIRING900);

    // The copy brings over a model whose second-link and 900 MHz requests are clear, so those
    // found further down were raised by the restart calls.
    m = single;
    m.receiverId1 = 11;
    m.receiverId2 = 12;
    m.rxId900 = 13;
    m.rcSwitchId = 14;
    m.rcSwitchChannel = 3;
    // Nonzero start values, here and in the model's ids above, let the zeros checked below prove
    // that the restart calls cleared them.
    rxIdentifier1 = rxIdentifier2 = rxIdentifier3 = rxIdentifier900 = 99;
    rxSwitchChannel = 5;
    // Clears just the two pairing bits and leaves the rest of ConfigFlags alone, so that finding
    // them set later shows the restart calls at work. The complement is an int, hence the cast.
    ConfigFlags.fetch_and(static_cast<uint16_t>(~(CONFIG_PAIRING_TX1 | CONFIG_PAIRING_TX2)));

    m.restartPairingTX1();
    EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX1);
    EXPECT_EQ(m.receiverId1, 0u);
    EXPECT_TRUE(ConfigFlags & CONFIG_PAIRING_TX1);
    EXPECT_EQ(rxIdentifier1, 0u);
    m.restartPairingTX2();
    EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX2);
    EXPECT_EQ(m.receiverId2, 0u);
    EXPECT_TRUE(ConfigFlags & CONFIG_PAIRING_TX2);
    m.restartPairingTX900();
    EXPECT_TRUE(m.radioFlags & RADIO_PAIRING900);
    EXPECT_EQ(m.rxId900, 0u);
    // The 900 MHz link has its pairing flag in a word of its own, not in ConfigFlags.
    EXPECT_TRUE(ConfigFlags900 & CONFIG900_PAIRING);
    m.restartPairingTX3();
    EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RCSWITCH);
    EXPECT_EQ(m.rcSwitchId, 0u);
    EXPECT_EQ(m.rcSwitchChannel, 0);
    EXPECT_EQ(rxIdentifier3, 0u);
    EXPECT_EQ(rxSwitchChannel, 0);
    EXPECT_EQ(rxPowerFlags, 4);
}

// clearReceiverDifferent stores the nonzero ids it is given; a zero keeps the old id and, on a
// double path, leaves that link's request pending. On a single path both requests are dropped
// whatever arrives, and the second id is stored only for a teacher. The device list is rebuilt
// from the model's ids, with the second one only on a double path.
TEST_F(ReceiverTest, AcceptingNewReceiversStoresThemAndRegistersTheDevices)
{
    struct Case {
        const char* name;
        bool dual;
        int32_t trainer;
        uint32_t id1, id2;
        uint32_t model1, model2;
        uint8_t pairingLeft;
        const char* devices;
    };
    const uint8_t both = ALARM_PAIRING_RX1 | ALARM_PAIRING_RX2;
    // In the second row 21 replaces id 1, while the 0 keeps id 2 and its request, so the devices
    // are "21 2". In the teacher row id 22 is stored, yet only 21 is registered.
    const Case cases[] = {
        {"dual, both", true, TRAINER_OFF, 21, 22, 21, 22, 0, "21 22"},
        {"dual, only the first", true, TRAINER_OFF, 21, 0, 21, 2, ALARM_PAIRING_RX2, "21 2"},
        {"dual, only the second", true, TRAINER_OFF, 0, 22, 1, 22, ALARM_PAIRING_RX1, "1 22"},
        {"single", false, TRAINER_OFF, 21, 22, 21, 2, 0, "21"},
        {"single, teacher", false, TRAINER_TEACHER, 21, 22, 21, 22, 0, "21"},
        {"single, nothing", false, TRAINER_OFF, 0, 0, 1, 2, 0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each row keeps an ALARM_RECEIVERS_CHANGED raised in one row from
        // satisfying the check in the next.
        Model r(24);
        r.receiverId1 = 1;
        r.receiverId2 = 2;
        setDualMode(r, c.dual, 0);
        // Both requests are raised beforehand, so pairingLeft tells exactly which of them the call
        // dropped.
        r.alarmFlags |= both;
        config.trainerMode = c.trainer;
        deviceSettings.reset(true);
        // Device 77 stands for an earlier model's entry. It is in none of the expected lists, so
        // the call must replace the list and not just append to it.
        deviceSettings.addDevice(77, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0);
        r.clearReceiverDifferent(c.id1, c.id2);
        EXPECT_EQ(r.receiverId1, c.model1);
        EXPECT_EQ(r.receiverId2, c.model2);
        EXPECT_EQ(r.alarmFlags & both, c.pairingLeft);
        EXPECT_TRUE(r.alarmFlags & ALARM_RECEIVERS_CHANGED);
        EXPECT_EQ(devices(), c.devices);
    }
}

// The switch receiver is handled before the run state matters: in state 1 its id and channel are
// still copied from the link's globals and its request is dropped. The call returns false, because
// taking this receiver is not something to report.
TEST_F(ReceiverTest, RellixIsPairedEvenOutsideNormalRunState)
{
    // Must come before the identifiers are set, because the restart zeroes rxIdentifier3 and
    // rxSwitchChannel as well as the model's own id.
    m.restartPairingTX3();
    rxIdentifier3 = 0xABCD;
    rxSwitchChannel = 6;
    receiverDifferent = 1;
    m.runState = 1;
    // Starts at 0xFF so that the 0 checked below must have been written by the call.
    uint8_t flags = 0xFF;
    uint32_t id1 = 0, id2 = 0;
    EXPECT_FALSE(m.isNewReceiverDetected(&flags, &id1, &id2));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(m.rcSwitchId, 0xABCDu);
    EXPECT_EQ(m.rcSwitchChannel, 6);
    EXPECT_FALSE(m.alarmFlags & ALARM_PAIRING_RCSWITCH);
    EXPECT_EQ(receiverDifferent, 0);

    // A paired switch is kept; the request is still cleared.
    m.alarmFlags |= ALARM_PAIRING_RCSWITCH;
    rxIdentifier3 = 0x1111;
    rxSwitchChannel = 2;
    m.isNewReceiverDetected(&flags, &id1, &id2);
    // A stored id is not replaced by 0x1111. To pair another switch the id has to be zeroed first,
    // as restartPairingTX3 does.
    EXPECT_EQ(m.rcSwitchId, 0xABCDu);
    EXPECT_EQ(m.rcSwitchChannel, 6);
    EXPECT_FALSE(m.alarmFlags & ALARM_PAIRING_RCSWITCH);
}

// With no 900 MHz id stored, the first one reported is taken at once: it goes into the model, the
// request is dropped and the device list is rebuilt as "40 900". With an id already stored,
// another one is reported as foreign instead, as the 900 rows of the large table show.
TEST_F(ReceiverTest, FirstPaired900MHzReceiverIsTakenInAnyRunState)
{
    m.radioFlags = RADIO_RX900 | RADIO_PAIRING900;
    m.receiverId1 = 40;
    rxIdentifier900 = 900;
    deviceSettings.reset(true);
    uint8_t flags = 0;
    EXPECT_FALSE(m.isNewReceiverDetected(&flags, nullptr, nullptr));
    EXPECT_EQ(m.rxId900, 900u);
    EXPECT_FALSE(m.radioFlags & RADIO_PAIRING900);
    EXPECT_TRUE(m.alarmFlags & ALARM_RECEIVERS_CHANGED);
    EXPECT_EQ(devices(), "40 900");
}

// With nothing to report the call still zeroes the caller's flags and uses up receiverDifferent,
// but the pairing request stays up so that a later receiver can answer it.
TEST_F(ReceiverTest, NothingReportedGivesFalse)
{
    for (int32_t state : {0, 4}) {
        m.runState = state;
        m.alarmFlags |= ALARM_PAIRING_RX1;
        // Set inside the loop because each call resets it to 0.
        receiverDifferent = 1;
        uint8_t flags = 0xFF;
        EXPECT_FALSE(m.isNewReceiverDetected(&flags, nullptr, nullptr));
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(receiverDifferent, 0);
        EXPECT_TRUE(m.alarmFlags & ALARM_PAIRING_RX1);
    }
}

// Run state 4 with identifiers reported: steps 5 to 11.
TEST_F(ReceiverTest, ReportsForeignReceiversAndAcceptsTheModelsOwn)
{
    const uint8_t P1 = ALARM_PAIRING_RX1, P2 = ALARM_PAIRING_RX2;
    // One row is a full input state followed by the expected one. The m fields are the ids stored
    // in the model and the n fields those the link reports, where 0 means that link is silent. rd
    // goes into receiverDifferent.
    struct Case {
        const char* name;
        bool dual;
        uint8_t dblMode;
        int32_t trainer;
        uint8_t noBindCheck;
        uint8_t pairing;  // P1 / P2
        bool pairing900;
        bool rx900;
        uint32_t m1, m2, m900;
        uint32_t n1, n2, n900;
        uint8_t rd;
        // expected
        bool result;
        // Bit 0x01 stands for link 1, 0x02 for link 2 and 0x04 for a foreign 900 MHz receiver. The
        // bits and the ids beside them are filled in only when receiverDifferent was set, so a
        // receiver can be accepted with the flags at 0.
        uint8_t flags;
        uint32_t out1, out2;
        uint8_t pairingLeft;
        bool pairing900Left;
        bool changed;
    };
    // A true result goes with untouched requests; acceptance gives false and raises the changed
    // flag. In double mode 0 the model's own first receiver settles both requests even when the
    // second is silent, while mode 2 keeps the second request waiting. With noBindCheck one own
    // receiver settles everything: in the "clears the others" row 900 MHz id 30 matches, so
    // foreign id 55 is still passed out but the result is false.
    const Case cases[] = {
        {"single: foreign receiver reported",
         false,
         0,
         0,
         0,
         P1,
         false,
         false,
         10,
         0,
         0,
         55,
         0,
         0,
         1,
         true,
         0x01,
         55,
         0,
         P1,
         false,
         false},
        {"single: no report without receiverDifferent",
         false,
         0,
         0,
         0,
         P1,
         false,
         false,
         10,
         0,
         0,
         55,
         0,
         0,
         0,
         false,
         0x00,
         0,
         0,
         P1,
         false,
         false},
        {"single: own receiver accepted",
         false,
         0,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         0,
         0,
         10,
         0,
         0,
         1,
         false,
         0x01,
         10,
         0,
         0,
         false,
         true},
        {"single, teacher: own pair accepted",
         false,
         0,
         2,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         20,
         0,
         0,
         false,
         0x00,
         0,
         0,
         0,
         false,
         true},
        {"single, teacher: second foreign reported",
         false,
         0,
         2,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         21,
         0,
         1,
         true,
         0x03,
         10,
         21,
         P1 | P2,
         false,
         false},
        {"single: no request for link 1, none else",
         false,
         0,
         0,
         0,
         0,
         false,
         false,
         10,
         0,
         0,
         55,
         0,
         0,
         1,
         false,
         0x00,
         0,
         0,
         0,
         false,
         false},
        {"dual mode 0: both foreign",
         true,
         0,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         11,
         21,
         0,
         1,
         true,
         0x03,
         11,
         21,
         P1 | P2,
         false,
         false},
        {"dual mode 0: own pair accepted",
         true,
         0,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         20,
         0,
         1,
         false,
         0x03,
         10,
         20,
         0,
         false,
         true},
        {"dual mode 0: own first, no second",
         true,
         0,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         0,
         0,
         1,
         false,
         0x01,
         10,
         0,
         0,
         false,
         true},
        {"dual mode 1: both own, flags reported",
         true,
         1,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         20,
         0,
         1,
         false,
         0x03,
         10,
         20,
         0,
         false,
         true},
        {"dual mode 1: own second only",
         true,
         1,
         0,
         0,
         P2,
         false,
         false,
         10,
         20,
         0,
         0,
         20,
         0,
         1,
         false,
         0x02,
         0,
         20,
         0,
         false,
         true},
        {"dual mode 2: own first, second silent",
         true,
         2,
         0,
         0,
         P1 | P2,
         false,
         false,
         10,
         20,
         0,
         10,
         0,
         0,
         1,
         false,
         0x01,
         10,
         0,
         P2,
         false,
         true},
        {"dual mode 0, no bind check: own second accepts all",
         true,
         0,
         0,
         1,
         P1 | P2,
         true,
         false,
         10,
         20,
         0,
         0,
         20,
         0,
         1,
         false,
         0x02,
         0,
         20,
         0,
         false,
         true},
        {"single, no bind check: own first accepts all",
         false,
         0,
         0,
         1,
         P1,
         true,
         true,
         10,
         0,
         30,
         10,
         0,
         0,
         0,
         false,
         0x00,
         0,
         0,
         0,
         false,
         true},
        {"900: own receiver accepted",
         false,
         0,
         0,
         0,
         0,
         true,
         true,
         10,
         0,
         30,
         0,
         0,
         30,
         1,
         false,
         0x00,
         0,
         0,
         0,
         false,
         true},
        {"900: own with no bind check clears the others",
         false,
         0,
         0,
         1,
         P1,
         true,
         true,
         10,
         0,
         30,
         55,
         0,
         30,
         1,
         false,
         0x01,
         55,
         0,
         0,
         false,
         true},
        {"900: foreign reported",
         false,
         0,
         0,
         0,
         0,
         true,
         true,
         10,
         0,
         30,
         0,
         0,
         31,
         1,
         true,
         0x04,
         0,
         0,
         0,
         true,
         false},
        {"900: foreign not reported without receiverDifferent",
         false,
         0,
         0,
         0,
         0,
         true,
         true,
         10,
         0,
         30,
         0,
         0,
         31,
         0,
         false,
         0x00,
         0,
         0,
         0,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model r(24);
        r.runState = 4;
        setDualMode(r, c.dual, c.dblMode);
        config.trainerMode = c.trainer;
        config.noBindCheck = c.noBindCheck;
        // ALARM_RECEIVERS_CHANGED is cleared along with the requests, so the changed column
        // reflects this call alone.
        r.alarmFlags
            = static_cast<uint8_t>((r.alarmFlags & ~(P1 | P2 | ALARM_RECEIVERS_CHANGED)) | c.pairing);
        r.radioFlags
            = static_cast<uint8_t>((c.rx900 ? RADIO_RX900 : 0) | (c.pairing900 ? RADIO_PAIRING900 : 0));
        r.receiverId1 = c.m1;
        r.receiverId2 = c.m2;
        r.rxId900 = c.m900;
        rxIdentifier1 = c.n1;
        rxIdentifier2 = c.n2;
        rxIdentifier900 = c.n900;
        receiverDifferent = c.rd;
        uint8_t flags = 0xFF;
        uint32_t out1 = 0, out2 = 0;
        // When this returns true the new ids are only handed out. Storing them is the work of
        // clearReceiverDifferent.
        EXPECT_EQ(r.isNewReceiverDetected(&flags, &out1, &out2), c.result);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(out1, c.out1);
        EXPECT_EQ(out2, c.out2);
        EXPECT_EQ(r.alarmFlags & (P1 | P2), c.pairingLeft);
        EXPECT_EQ((r.radioFlags & RADIO_PAIRING900) != 0, c.pairing900Left);
        EXPECT_EQ((r.alarmFlags & ALARM_RECEIVERS_CHANGED) != 0, c.changed);
        // The signal is used up in every row, whether the receiver was reported, accepted or
        // ignored.
        EXPECT_EQ(receiverDifferent, 0);
        // The model's identifiers are never changed here.
        EXPECT_EQ(r.receiverId1, c.m1);
        EXPECT_EQ(r.receiverId2, c.m2);
    }
}

}  // namespace test_receivers
