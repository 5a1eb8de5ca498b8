// The end-to-end runs' file compare: the edited members are excused by their JSON path, so a
// change to a same-named member of another record is still caught.

#include "modelrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace test_modelrun {

namespace {

const QByteArray PLACED = R"({"Global":{"Name":"Test","Model-Time2":10},
    "Flight-Modes":[{"ID":1,"Label":"Normal","Switch":"0,0"},{"ID":2,"Label":"Climb","Switch":"1,0"}],
    "Mixes":[{"Switch":"2,0","Rate":[50,60]}]})";

// The placed file with `from` replaced by `to` (once).
QByteArray edited(const char* from, const char* to)
{
    QByteArray out = PLACED;
    const qsizetype at = out.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return out.replace(at, qsizetype(std::strlen(from)), to);
}

void compare(const QByteArray& kept, std::initializer_list<const char*> paths)
{
    driverrun::expectSameExceptFor(kept, PLACED, paths);
}

}  // namespace

TEST(ModelRunCompare, ExcusesOnlyTheEditedMembersByPath)
{
    // Passes: the edited members, a wildcard over the records, a whole array by its path.
    compare(edited("\"Model-Time2\":10", "\"Model-Time2\":99"), {"Global/Model-Time2"});
    compare(edited("\"Label\":\"Climb\"", "\"Label\":\"Climbab\""), {"Flight-Modes/1/Label"});
    compare(edited("\"Label\":\"Climb\"", "\"Label\":\"Climbab\""), {"Flight-Modes/*/Label"});
    compare(edited("[50,60]", "[50,61]"), {"Mixes/0/Rate"});
    compare(PLACED, {"Global/Model-Time2"});
}

TEST(ModelRunCompare, CatchesALostOrChangedMemberOfAnotherRecord)
{
    // The flight mode's "Switch" is the edit; the mix's "Switch" changed or went missing too.
    const QByteArray both = edited("\"Switch\":\"1,0\"", "\"Switch\":\"3,0\"").replace("\"2,0\"", "\"4,0\"");
    EXPECT_NONFATAL_FAILURE(driverrun::expectSameExceptFor(both, PLACED, {"Flight-Modes/1/Switch"}),
                            "at Mixes/0/Switch");
    const QByteArray lost = edited("{\"Switch\":\"2,0\",", "{");
    EXPECT_NONFATAL_FAILURE(driverrun::expectSameExceptFor(lost, PLACED, {"Flight-Modes/1/Switch"}),
                            "at Mixes/0/Switch");
    const QByteArray extra = edited("\"Name\":\"Test\"", "\"Name\":\"Test\",\"Label\":\"x\"");
    EXPECT_NONFATAL_FAILURE(driverrun::expectSameExceptFor(extra, PLACED, {"Flight-Modes/*/Label"}),
                            "at Global/Label");
    // A path that names no member excuses nothing, and says so.
    EXPECT_NONFATAL_FAILURE(driverrun::expectSameExceptFor(PLACED, PLACED, {"Global/Model-Time"}),
                            "no member at Global/Model-Time");
}

}  // namespace test_modelrun
