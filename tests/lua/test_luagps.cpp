// The gps library in a state with the program's library set: the GPS telemetry decoding, the
// sphere and map arithmetic with their identities, text kept at full precision whatever the
// process locale, and hostile arguments.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "childprocess.h"
#include "lua/luagps.h"
#include "luatest.h"
#include "model/config.h"
#include "runtime/telemetry.h"
#include "tempuserdir.h"

namespace test_luagps {

namespace {

// Exercises the gps library by evaluating short Lua expressions in a new LuaState and comparing
// either the returned text or, through number(), a value within a tolerance. Raw telemetry values
// are packed by gpsValue and decoded both directly and through gps.getPosition, which reads
// sensors from the global config.model. Expected distances and pixel counts are worked out from a
// sphere of radius 6378137 m and a map of 256-pixel tiles. One test puts the process under a
// decimal-comma locale, held by CommaLocale for just that scope.
constexpr double PI = 3.14159265358979323846;

// A GPS record's value: whole degrees, the minute count's high 16 and low 5 bits.
int32_t gpsValue(uint32_t degrees, uint32_t count)
{
    // Example: a count of 12345 splits into 385 (12345 >> 5) in bits 0..15 and 25 in bits 24..28,
    // with the degrees between them. Degrees above 255 or a count above 21 bits would run into the
    // neighbouring field.
    return int32_t((degrees << 16) | (count >> 5) | ((count & 0x1F) << 24));
}

double number(luatest::LuaState& s, const std::string& expression)
{
    // Lua's default number text is too short here, while nine significant digits identify any
    // single-precision value. Only the first result of the expression is used, and an "error: ..."
    // text makes std::stod throw.
    return std::stod(s.eval("return string.format('%.9g', " + expression + ")"));
}

}  // namespace

TEST(LuaGps, DecodesDegreesTheMinuteCountAndTheSign)
{
    struct Case {
        int32_t value;
        uint8_t decimals;
        double degrees;
    };
    // The count is in 1/1920000 degree: 600 in the low 16 bits stands for 600 * 32 = 19200, which
    // is 0.01 degree. The full 21-bit count is about 1.09, so it can exceed a whole degree.
    const Case cases[] = {
        {50 << 16 | 600, 0, 50.01},
        {50 << 16 | 600, 2, -50.01},
        {50 << 16 | 600, 1, 50.01},                              // only bit 1 is the sign
        {gpsValue(12, 0x1FFFFF), 0, 12 + 0x1FFFFF / 1920000.0},  // the whole 21-bit count
        {gpsValue(0, 31), 0, 31 / 1920000.0},                    // bits 24..28 are the low bits
        {int32_t(0xE0000000u | (7 << 16)), 0, 7},                // bits 29..31 are not the count
        {255 << 16, 2, -255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(Lua::gpsDegrees(c.value, c.decimals), c.degrees, 1e-12);
    }
}

TEST(LuaGps, GetPositionReadsTwoGpsRecordsOfOneDevice)
{
    luatest::LuaState s;
    Model& m = config.model;
    const int before = m.telemDetect.count;
    // A sensor that was not received still gets its data type, so that only the missing value sets
    // it apart from a usable GPS record.
    const auto add = [&](uint8_t param, uint8_t type, int32_t value, uint8_t decimals, bool received) {
        Telemetry t(0xA400, param);
        if (received)
            t.setValue(type, value, decimals);
        else
            t.dataType = type;
        m.telemDetect.append(t);
    };
    add(1, 9, 50 << 16 | 600, 0, true);
    add(2, 9, gpsValue(14, 12345), 2, true);
    add(3, 1, 100, 0, true);
    add(4, 9, 0, 0, false);
    m.telemDetect.sort();
    // 258 is 0x102, and its low byte selects parameter 2. That record has decimals 2, which makes
    // the second coordinate negative: 14 + 12345/1920000 = 14.00642969.
    EXPECT_EQ(s.eval("local p = gps.getPosition(0xA400, 1, 258) return gps.getStrig(p)"),
              "50.01000000, -14.00642969");
    // In turn: a record of another type, one without a value, a parameter that does not exist and
    // another device. select('#') counts the results, so 0 means nothing was returned, not even
    // nil.
    for (const char* none : {"gps.getPosition(0xA400, 1, 3)", "gps.getPosition(0xA400, 1, 4)",
                             "gps.getPosition(0xA400, 1, 9)", "gps.getPosition(0xA401, 1, 2)"})
        EXPECT_EQ(s.eval(std::string("return select('#', ") + none + ")"), "0") << none;
    while (m.telemDetect.count > before)
        m.telemDetect.removeLast();
}

TEST(LuaGps, SphereArithmeticAndItsIdentities)
{
    luatest::LuaState s;
    // Metres in one degree of a great circle, about 111319.5.
    const double degree = 6378137.0 * PI / 180;
    EXPECT_NEAR(number(s, "gps.getDistance(gps.newPoint(0, 0), 1, 0)"), degree, 0.1);
    EXPECT_NEAR(number(s, "gps.getDistance(gps.newPoint(0, 0), '0', '1')"), degree, 0.1);
    // The third value of a point is a height that adds to the radius: 1000 m lengthen the degree
    // by about 17.5 m, well above the tolerance.
    EXPECT_NEAR(number(s, "gps.getDistance(gps.newPoint(0, 0, 1000), gps.newPoint(1, 0))"),
                (6378137.0 + 1000) * PI / 180, 0.1);
    EXPECT_NEAR(number(s, "gps.getBearing(gps.newPoint(0, 0), 0, 1)"), 90, 1e-4);
    EXPECT_NEAR(number(s, "gps.getBearing(gps.newPoint(0, 0), gps.newPoint(-1, 0))"), 180, 1e-4);
    // Bearings run clockwise from 0 to 360, so due west is 270 and not -90.
    EXPECT_NEAR(number(s, "gps.getBearing(gps.newPoint(0, 0), 0, -1)"), 270, 1e-4);
    EXPECT_EQ(s.eval("local p = gps.newPoint('50.12345678', '14.5') "
                     "return gps.getStrig(gps.getDestination(p, 0, 45))"),
              "50.12345678, 14.50000000");
    // Across the date line: near -180, not past 180.
    EXPECT_NEAR(number(s, "select(2, gps.getValue(gps.getDestination(gps.newPoint(0, 179.9), 50000, 90)))"),
                -180 + (50000 / degree - 0.1), 1e-3);
    // Out and back by distance and reverse bearing.
    EXPECT_EQ(s.eval("local a = gps.newPoint('48.1', '11.5') local b = gps.getDestination(a, 25000, 60) "
                     "local c = gps.getDestination(b, gps.getDistance(b, a), gps.getBearing(b, a)) "
                     "return gps.getDistance(a, c) < 0.05"),
              "true");  // in metres: distance and bearing pass through single-precision numbers
}

TEST(LuaGps, MapOffsetsAndTheirIdentities)
{
    luatest::LuaState s;
    EXPECT_EQ(s.eval("local p = gps.newPoint(50, 14) return gps.getLcdXY(p, p, 12)"), "0.0, 0.0");
    // Latitude 86 lies beyond the edge of the Mercator map, so there are no results at all.
    EXPECT_EQ(
        s.eval("local p = gps.newPoint(86, 14) return select('#', gps.getLcdXY(p, gps.newPoint(0, 0), 5))"),
        "0");
    EXPECT_EQ(s.eval("local o = gps.newPoint('50.08', '14.42') return gps.getStrig(gps.getLL(0, 0, o, 15))"),
              "50.08000000, 14.42000000");
    // getLL undoes getLcdXY to well under a pixel.
    EXPECT_EQ(
        s.eval(
            "local o, p = gps.newPoint('50.08', '14.42'), gps.newPoint('50.09', '14.40') "
            "local x, y = gps.getLcdXY(p, o, 16) local q = gps.getLL(x, y, o, 16) "
            "local qx, qy = gps.getLcdXY(q, p, 16) return math.abs(qx) < 0.01, math.abs(qy) < 0.01, y < 0"),
        "true, true, true");
    // One tile to the east at zoom 0 is the whole world: zoom 0 counts as 1 (half the world).
    EXPECT_NEAR(number(s, "gps.getLcdXY(gps.newPoint(0, 90), gps.newPoint(0, 0), 0)"), 128, 1e-3);
    // Zoom 99 is cut to 21: the world is then 256 * 2^21 pixels wide, and 90 degrees are a quarter
    // of that, 134217728.
    EXPECT_NEAR(number(s, "gps.getLcdXY(gps.newPoint(0, 90), gps.newPoint(0, 0), 99)"), 134217728, 1);
    // 0.0005 pixel at zoom 21 is about 3e-10 degree, too little to show in eight decimals.
    EXPECT_EQ(
        s.eval("local p = gps.newPoint('50.12345678', '14.12345678') gps.offset(p, 0.0005, -0.0005, 21) "
               "return gps.getStrig(p)"),
        "50.12345678, 14.12345678");
    // offset changes the point it is given. At zoom 1 the world is 512 pixels wide, so 256 pixels
    // are 180 degrees, which stays 180 and does not turn into -180.
    EXPECT_EQ(s.eval("local p = gps.newPoint(0, 0) gps.offset(p, 256, 0, 1) return gps.getValue(p)"),
              "0.0, 180.0");
    // 256 * 2^21 pixels over an equator of 40075017 m give 13.397 pixels per metre.
    EXPECT_NEAR(number(s, "gps.m2px(gps.newPoint(0, 0), 1, 1, 21)"), 13.397, 1e-3);
    // 156543.03 m is one pixel at the equator at zoom 0. The divisions by 2 are for zoom 1 and for
    // the cosine of 60 degrees; the factor 2 is the pixel count.
    EXPECT_NEAR(number(s, "gps.px2m(gps.newPoint(60, 0), 2, 2, 1)"), 156543.03 / 2 / 2 * 2, 1);
    // Numbers leave in single precision, text with every digit.
    EXPECT_EQ(s.eval("local p = gps.newPoint('50.12345678', 1) local a, b = gps.getValue(p) "
                     "return a, b, (gps.getStrig(p))"),
              "50.12346, 1.0, 50.12345678");
}

// The process locale as Qt leaves it for a user whose numbers have a decimal comma: a locale of
// only that, compiled into a temporary folder (no installed locale is needed).
class CommaLocale {
public:
    CommaLocale()
    {
        const std::string source = dir.path() + "/comma.src";
        if (FILE* f = std::fopen(source.c_str(), "w")) {
            std::fputs("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
                       "END LC_NUMERIC\n",
                       f);
            std::fclose(f);
        }
        ChildProcess compiler;
        // -c makes localedef write its output despite warnings, which a source with only
        // LC_NUMERIC brings about. If it cannot be started, ok stays false and the test fails at
        // its assertion.
        if (!compiler.start("localedef", {"-c", "-i", source, "-f", "ANSI_X3.4-1968", dir.path() + "/comma"}))
            return;
        compiler.waitForFinished(-1);
        // LOCPATH must be set before setlocale, which searches that folder for the compiled
        // locale.
        setenv("LOCPATH", dir.path().c_str(), 1);
        ok = std::setlocale(LC_NUMERIC, "comma") && *std::localeconv()->decimal_point == ',';
    }
    ~CommaLocale()
    {
        // Runs before the members are destroyed, so the process has left the locale by the time
        // its folder goes away.
        std::setlocale(LC_NUMERIC, previous.c_str());
        unsetenv("LOCPATH");
    }
    bool ok = false;

private:
    TempUserDir dir;
    // Initialised before the constructor body switches the locale, so it holds the old name. It is
    // a copy because a later setlocale call may overwrite the returned text.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
};

TEST(LuaGps, TextKeepsFullPrecisionWhateverTheProcessLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.ok);
    luatest::LuaState s;
    // Under this locale the C library's number parsing would stop at the point and read 50, and
    // its printing would put a comma.
    EXPECT_EQ(s.eval("local p = gps.newPoint('50.12345678', '-0.5') return gps.getStrig(p)"),
              "50.12345678, -0.50000000");
    EXPECT_EQ(s.eval("return gps.getDistance(gps.newPoint('0.5', '0'), '0.5', '0') == 0"), "true");
}

TEST(LuaGps, HostileArgumentsGiveErrorsOrValuesNeverACrash)
{
    luatest::LuaState s;
    EXPECT_EQ(s.eval("return gps.getStrig(gps.newPoint('north', 'x'))"), "0.00000000, 0.00000000");
    // The sign printed for a NaN can differ, so the text is only searched for 'nan'; the other
    // coordinate must be unaffected.
    EXPECT_EQ(
        s.eval("local lat, lon = gps.getStrig(gps.newPoint(0/0, 1)) return lat:find('nan') ~= nil, lon"),
        "true, 1.00000000");
    EXPECT_EQ(s.eval("return gps.getLcdXY(gps.newPoint(0/0, 0), gps.newPoint(0, 0), 5) ~= nil"), "true");
    // Text beyond any map keeps every digit.
    char huge[400];
    // -1e300 takes 311 characters with its eight decimals and 1e60 takes 70; with the separator
    // and the final zero that is 384 of the 400 bytes.
    std::snprintf(huge, sizeof huge, "%.8f, %.8f", -1e300, 1e60);
    EXPECT_EQ(s.eval("return gps.getStrig(gps.newPoint('-1e300', '1e60'))"), huge);
    // The poles are where the map stretches without bound and the cosine of the latitude reaches
    // zero. A raised error would come back as text other than "true".
    for (const char* call :
         {"gps.getLL(1, 1, gps.newPoint(90, 0), 0)", "gps.getLL(1, 1, gps.newPoint(-90, 0), 99)",
          "gps.m2px(gps.newPoint(90, 0), 1, 1, 21)", "gps.getBearing(gps.newPoint(90, 0), -90, 0)",
          "gps.getDestination(gps.newPoint(90, 0), 1e9, 370)"})
        EXPECT_EQ(s.eval(std::string("return select('#', ") + call + ") > 0"), "true") << call;
    // The second upvalue of the iterator from dir is a userdata of another library. getValue has
    // to check the type, not just that it is a userdata, before using its memory.
    EXPECT_EQ(s.eval("local _, folder = debug.getupvalue(dir('.'), 2) return gps.getValue(folder)"),
              "error: test:1: bad argument #1 to 'getValue' (GpsPoint expected, got LuaDir)");
    EXPECT_EQ(s.eval("return gps.getLcdXY(gps.newPoint(0, 0), {}, 3)"),
              "error: test:1: bad argument #2 to 'getLcdXY' (GpsPoint expected, got table)");
    EXPECT_EQ(s.eval("return gps.newPoint(nil, 1)"),
              "error: test:1: bad argument #1 to 'newPoint' (number expected, got nil)");
    // Given a point as first argument, newPoint does not read the second one as a number.
    EXPECT_EQ(s.eval("return type(gps.newPoint(gps.newPoint(1, 2), 'ignored'))"), "userdata");
}

}  // namespace test_luagps
