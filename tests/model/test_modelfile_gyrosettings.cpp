// The function settings of the gyros and the governor through real files: their position values
// and tuning ranges (output points 0..5) survive save and load whatever the curve type, a second
// save is byte-identical, and a file written with a single output point still loads.

#include <cstring>

#include "test_listrecords_support.h"

namespace test_modelfile_gyrosettings {

using namespace modelfile;
using namespace listrecords;

namespace {

const int8_t EDITED[6] = {11, -22, 33, -44, 55, -66};

FunctionSpec* specOf(Model& m, int mode, int16_t code)
{
    Vector<FunctionSpec>& specs = m.flightModes[mode].functionSpecs;
    for (unsigned i = 0; i < specs.count; i++)
        if (specs.data[i].functionId == code)
            return &specs.data[i];
    return nullptr;
}

}  // namespace

class ModelFileGyroSpecs : public ModelFileTest {};

TEST_F(ModelFileGyroSpecs, PositionValuesOfCurveTypeZeroSurviveSaveAndLoad)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "heli.jsn", fullDocument(Variant::Heli)), 0);
    for (int16_t code : {FUNC_GYRO1, FUNC_GOVERNOR, FUNC_AILERON}) {
        FunctionSpec* s = specOf(m, 0, code);
        ASSERT_NE(s, nullptr) << code;
        s->curveType = 0;
        std::memcpy(s->pointsOut, EDITED, sizeof EDITED);
    }
    ASSERT_EQ(m.save(true), 0);
    const std::string first = modelFile("heli.jsn");

    Model again(24);
    ASSERT_EQ(again.load("heli.jsn", false), 0);
    for (int16_t code : {FUNC_GYRO1, FUNC_GOVERNOR}) {
        SCOPED_TRACE(code);
        const FunctionSpec* s = specOf(again, 0, code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->curveType, 0);
        for (int b = 0; b < 6; b++)
            EXPECT_EQ(s->pointsOut[b], EDITED[b]) << b;
    }
    // Any other function keeps writing the points its curve uses: one for type 0.
    const FunctionSpec* aileron = specOf(again, 0, FUNC_AILERON);
    ASSERT_NE(aileron, nullptr);
    EXPECT_EQ(aileron->pointsOut[0], EDITED[0]);
    EXPECT_EQ(aileron->pointsOut[1], 0);
    ASSERT_EQ(again.save(true), 0);
    EXPECT_EQ(modelFile("heli.jsn"), first);
}

TEST_F(ModelFileGyroSpecs, AFileWithOneOutputPointLoads)
{
    Model m(24);
    ASSERT_EQ(loadText(m, "heli.jsn", fullDocument(Variant::Heli)), 0);
    FunctionSpec* s = specOf(m, 0, FUNC_GYRO1);
    ASSERT_NE(s, nullptr);
    s->curveType = 0;
    std::memcpy(s->pointsOut, EDITED, sizeof EDITED);
    ASSERT_EQ(m.save(true), 0);
    // As an earlier writer left it: the one point of curve type 0.
    std::string old = modelFile("heli.jsn");
    const std::string nine = R"("Points-Out":[11,-22,33,-44,55,-66,0,0,0])";
    const size_t at = old.find(nine);
    ASSERT_NE(at, std::string::npos);
    old.replace(at, nine.size(), R"("Points-Out":[11])");

    Model again(24);
    ASSERT_EQ(loadText(again, "old.jsn", old), 0);
    const FunctionSpec* loaded = specOf(again, 0, FUNC_GYRO1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pointsOut[0], 11);
    EXPECT_EQ(loaded->pointsOut[1], 0);
}

TEST_F(ModelFileGyroSpecs, ShortTuningControlListsLoadTheirEntriesAndLeaveTheRestUnassigned)
{
    std::string doc = fullDocument(Variant::Heli);
    const std::string nine = R"("Gyro":["6,0,1,1,1,0,-1,0","0,0,0,1,1,4000,-1,0","0,0,0,1,1,4000,-1,0",)";
    size_t at = doc.find(nine);
    ASSERT_NE(at, std::string::npos);
    const size_t end = doc.find(']', at);
    doc.replace(at, end + 1 - at, R"("Gyro":["6,0,1,1,1,0,-1,0","5,0,1,1,1,0,-1,0"])");
    Model m(24);
    ASSERT_EQ(loadText(m, "heli.jsn", doc), 0);
    const FlightMode& fm = m.flightModes[0];
    EXPECT_EQ(fm.gyroControls[0].id, 6);
    EXPECT_EQ(fm.gyroControls[1].id, 5);
    for (int i = 2; i < 9; i++)
        EXPECT_FALSE(fm.gyroControls[i].isAssigned()) << i;
    EXPECT_EQ(fm.governorControls[0].id, 7);
}

}  // namespace test_modelfile_gyrosettings
