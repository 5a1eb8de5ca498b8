// The `gps` library of the applications: points (userdata "GpsPoint", doubles) read from GPS
// telemetry or given as numbers or text, the distance, bearing and destination on a sphere, and
// offsets on a slippy map. Lua numbers are single precision; text keeps the full value.

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include <lauxlib.h>
#include <lua.h>

#include "lua/luagps.h"
#include "lua/lualibs.h"
#include "model/config.h"
#include "runtime/telemetry.h"

namespace Lua {

namespace {

// Lives directly inside a Lua userdata block, so it stays a plain struct that needs no destructor
// when Lua collects it. Both angles are in degrees, positive north and east; the altitude is in
// metres, since it gets added to EARTH_RADIUS.
struct GpsPoint {
    double latitude;
    double longitude;
    float altitude;
};

constexpr const char* POINT = "GpsPoint";
constexpr double EARTH_RADIUS = 6378137.0;
constexpr double DEG_PER_RAD = 57.29577951308232;
constexpr double RAD_PER_DEG = 0.017453292519943295;
constexpr float RAD_PER_DEG_F = 0.017453292f;
constexpr double MAP_HALF = 268435456.0;  // 2^28: half the world's width at zoom 21
// MAP_HALF divided by pi, so that 180 degrees of longitude span exactly half the map.
constexpr double MAP_RADIUS = 85445659.44705395;
// Latitude where the projected Y reaches the map's edge; nearer the pole it runs off towards
// infinity.
constexpr double LAT_LIMIT = 85.05113;
constexpr float METRES_PER_PIXEL_ZOOM0 = 156543.03f;
constexpr int MAX_ZOOM = 21;
constexpr uint8_t TYPE_GPS = 9;
constexpr uint8_t NO_VALUE_AGE = 255;
constexpr uint8_t SOUTH_OR_WEST = 0x02;
constexpr double MIN_OFFSET = 0.001;  // pixels; a smaller move is none

// Numbers in and out of text never follow the process locale (Qt sets it from the environment).
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c;
}

double parse(const char* text)
{
    // Without an end pointer a bad text is not detected: one that does not start with a number
    // gives 0, and trailing characters are ignored.
    return strtod_l(text, nullptr, cLocale());
}

GpsPoint* checkPoint(lua_State* L, int i)
{
    // A wrong type raises a Lua error and does not return, so callers use the pointer without a
    // null test.
    return static_cast<GpsPoint*>(luaL_checkudata(L, i, POINT));
}

GpsPoint* newPoint(lua_State* L, double lat, double lon, float alt)
{
    // Lua owns the block and the new point is left on top of the stack, ready to be returned. The
    // metatable must already be registered by luaopen_gps, or later type checks would reject the
    // point.
    auto* p = static_cast<GpsPoint*>(lua_newuserdata(L, sizeof(GpsPoint)));
    *p = GpsPoint{lat, lon, alt};
    luaL_setmetatable(L, POINT);
    return p;
}

// A coordinate given as text (full precision) or as a number.
double checkCoordinate(lua_State* L, int i)
{
    // Text has to be tested first: luaL_checknumber would accept it too, but through a single
    // precision lua_Number. Near 47 degrees that type moves in steps of about 0.000004 degrees,
    // roughly 0.4 m.
    if (lua_type(L, i) == LUA_TSTRING)
        return parse(lua_tostring(L, i));
    return double(luaL_checknumber(L, i));
}

// The zoom argument i, clamped to 1..21.
int checkZoom(lua_State* L, int i)
{
    const lua_Integer zoom = luaL_checkinteger(L, i);
    // Clamped while still a lua_Integer, so a huge argument cannot wrap in the narrowing to int.
    return int(zoom < 1 ? 1 : zoom > MAX_ZOOM ? MAX_ZOOM : zoom);
}

// Zoom-21 pixels per pixel at the zoom argument i.
double checkScale(lua_State* L, int i)
{
    // Zoom 21 gives 1, zoom 18 gives 8 and zoom 1 gives 1048576.
    return double(int32_t(1) << (MAX_ZOOM - checkZoom(L, i)));
}

int pushPair(lua_State* L, double a, double b)
{
    lua_pushnumber(L, lua_Number(a));
    lua_pushnumber(L, lua_Number(b));
    return 2;
}

// The second position of getDistance and getBearing: two numbers, two texts or a point.
void secondPosition(lua_State* L, double& lat, double& lon)
{
    if (lua_type(L, 2) == LUA_TNUMBER) {
        lat = double(luaL_checknumber(L, 2));
        lon = double(luaL_checknumber(L, 3));
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        lat = parse(lua_tostring(L, 2));
        lon = parse(luaL_checkstring(L, 3));
    } else {
        const GpsPoint* p = checkPoint(L, 2);
        lat = p->latitude;
        lon = p->longitude;
    }
}

bool readGpsRecord(uint32_t id, uint8_t param, double& degrees)
{
    const Telemetry t = config.model.getTelemetryById(id, param);
    // A record with id and param both 0 counts as not found.
    if ((t.id == 0 && t.param == 0) || t.dataType != TYPE_GPS || t.age == NO_VALUE_AGE)
        return false;
    degrees = gpsDegrees(t.value, t.decimals);
    return true;
}

int gpsGetPosition(lua_State* L)
{
    const uint32_t id = uint32_t(luaL_checkinteger(L, 1));
    const uint8_t latParam = uint8_t(luaL_checkinteger(L, 2) & 0xFF);
    const uint8_t lonParam = uint8_t(luaL_checkinteger(L, 3) & 0xFF);
    double lat = 0, lon = 0;
    // All arguments are checked before this call and the point is created after finishEditing,
    // because a Lua error jumps out of the function and would leave the editing section open.
    Model::startEditing();
    const bool found = readGpsRecord(id, latParam, lat) && readGpsRecord(id, lonParam, lon);
    config.model.finishEditing(false);
    if (!found)
        return 0;
    newPoint(L, lat, lon, 0.0f);
    return 1;
}

int gpsNewPoint(lua_State* L)
{
    // The copy is a separate userdata, so a later offset on one point does not move the other.
    if (const auto* p = static_cast<const GpsPoint*>(luaL_testudata(L, 1, POINT))) {
        newPoint(L, p->latitude, p->longitude, p->altitude);
        return 1;
    }
    const double lat = checkCoordinate(L, 1);
    const double lon = checkCoordinate(L, 2);
    newPoint(L, lat, lon, float(luaL_optnumber(L, 3, 0)));
    return 1;
}

int gpsLCD(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    const GpsPoint* origin = checkPoint(L, 2);
    const double scale = checkScale(L, 3);
    if (std::fabs(p->latitude) > LAT_LIMIT)
        return 0;
    // Differences are taken in zoom-21 pixels and then scaled down: 0.001 degrees of longitude is
    // about 1491 of them, or 23.3 pixels at zoom 15, where the scale is 64. Y grows southwards.
    return pushPair(L, (LonToX(p->longitude) - LonToX(origin->longitude)) / scale,
                    (LatToY(p->latitude) - LatToY(origin->latitude)) / scale);
}

int gpsLL(lua_State* L)
{
    const double dx = double(luaL_checknumber(L, 1));
    const double dy = double(luaL_checknumber(L, 2));
    const GpsPoint* origin = checkPoint(L, 3);
    const double scale = checkScale(L, 4);
    // Inverse of gpsLCD: the offset is scaled up to zoom 21, added to the projected origin and
    // projected back. A positive dy therefore lowers the latitude.
    newPoint(L, YToLat(LatToY(origin->latitude) + dy * scale), XToLon(LonToX(origin->longitude) + dx * scale),
             origin->altitude);
    return 1;
}

int gpsAdjust(lua_State* L)
{
    // Changed in place, so every Lua variable that refers to this userdata sees the move.
    GpsPoint* p = checkPoint(L, 1);
    double dx = double(luaL_checknumber(L, 2));
    double dy = double(luaL_checknumber(L, 3));
    const int exponent = MAX_ZOOM - checkZoom(L, 4);
    // A move of (almost) nothing leaves the coordinate exactly as it was.
    if (std::fabs(dy) >= MIN_OFFSET)
        p->latitude = YToLat(LatToY(p->latitude) + std::ldexp(dy, exponent));
    if (std::fabs(dx) >= MIN_OFFSET)
        p->longitude = XToLon(LonToX(p->longitude) + std::ldexp(dx, exponent));
    return 0;
}

int gpsVal(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    return pushPair(L, float(p->latitude), float(p->longitude));
}

int gpsValString(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    // Room for "%.8f" of any double: a sign, 309 digits, the point and 8 decimals.
    char lat[1 + DBL_MAX_10_EXP + 1 + 1 + 8 + 1];
    char lon[sizeof lat];
    // Switches the calling thread only. No Lua call may come between here and the restore, since
    // an error there would leave the thread in the wrong locale.
    const locale_t previous = uselocale(cLocale());
    std::snprintf(lat, sizeof lat, "%.8f", p->latitude);
    std::snprintf(lon, sizeof lon, "%.8f", p->longitude);
    uselocale(previous);
    lua_pushstring(L, lat);
    lua_pushstring(L, lon);
    return 2;
}

// The factors of m2px and px2m, in single precision: cos(latitude) of point 1 and 2^zoom.
void mapFactors(lua_State* L, float& cosLat, float& tiles)
{
    const GpsPoint* p = checkPoint(L, 1);
    cosLat = std::cos(float(p->latitude) * RAD_PER_DEG_F);
    tiles = float(int32_t(1) << checkZoom(L, 4));
}

int mtopx(lua_State* L)
{
    float cosLat = 0, tiles = 0;
    mapFactors(L, cosLat, tiles);
    // Pixels per metre at the point's latitude. At 60 degrees and zoom 10 this is 1024 / (0.5 *
    // 156543.03), about 0.0131, so 1000 m make 13.1 pixels.
    const float k = tiles / (cosLat * METRES_PER_PIXEL_ZOOM0);
    return pushPair(L, float(luaL_checknumber(L, 2)) * k, float(luaL_checknumber(L, 3)) * k);
}

int pxtom(lua_State* L)
{
    float cosLat = 0, tiles = 0;
    mapFactors(L, cosLat, tiles);
    const float k = METRES_PER_PIXEL_ZOOM0 * cosLat / tiles;
    return pushPair(L, float(luaL_checknumber(L, 2)) * k, float(luaL_checknumber(L, 3)) * k);
}

int gpsGetDistance(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    double lat2 = 0, lon2 = 0;
    secondPosition(L, lat2, lon2);
    const double lat1 = p->latitude * RAD_PER_DEG;
    lat2 *= RAD_PER_DEG;
    const double sinLat = std::sin((lat2 - lat1) / 2);
    const double sinLon = std::sin((lon2 - p->longitude) * RAD_PER_DEG / 2);
    // Haversine formula. The squared sine makes longitude differences across the 180 degree
    // meridian come out right without wrapping. One degree of latitude at altitude 0 gives about
    // 111319 m; the sphere is raised by the first point's altitude alone.
    const double a = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    lua_pushnumber(L,
                   lua_Number(2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * (EARTH_RADIUS + p->altitude)));
    return 1;
}

int gpsGetBearing(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    double lat2 = 0, lon2 = 0;
    secondPosition(L, lat2, lon2);
    const double lat1 = p->latitude * RAD_PER_DEG;
    lat2 *= RAD_PER_DEG;
    const double dLon = (lon2 - p->longitude) * RAD_PER_DEG;
    const double theta
        = std::atan2(std::sin(dLon) * std::cos(lat2),
                     std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon));
    // atan2 gives -180 to 180 degrees; the shift turns due west from -90 into 270.
    lua_pushnumber(L, lua_Number(std::fmod(theta * DEG_PER_RAD + 360, 360)));
    return 1;
}

int gpsGetDestination(lua_State* L)
{
    const GpsPoint* p = checkPoint(L, 1);
    const double distance = double(luaL_checknumber(L, 2));
    const double theta = double(luaL_checknumber(L, 3)) * RAD_PER_DEG;
    const float alt = float(luaL_optnumber(L, 4, lua_Number(p->altitude)));
    // The distance as an angle at the sphere's centre, in radians, using the altitude that the new
    // point will carry.
    const double delta = distance / (EARTH_RADIUS + alt);
    const double lat1 = p->latitude * RAD_PER_DEG;
    const double lat2
        = std::asin(std::sin(lat1) * std::cos(delta) + std::cos(lat1) * std::sin(delta) * std::cos(theta));
    const double lon2 = p->longitude * RAD_PER_DEG
        + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(lat1),
                     std::cos(delta) - std::sin(lat1) * std::sin(lat2));
    // Brings the longitude back into the range around 0: 181 becomes 721, then 1, then -179.
    newPoint(L, lat2 * DEG_PER_RAD, std::fmod(lon2 * DEG_PER_RAD + 540, 360) - 180, alt);
    return 1;
}

}  // namespace

// Unpacks a telemetry coordinate: bits 16-23 hold whole degrees, and the low 16 bits followed by
// bits 24-28 form a 21-bit count of 1/1920000 degree. For 0x002F7530 the count is 30000 * 32 =
// 960000, giving 47.5; the SOUTH_OR_WEST bit in decimals makes it -47.5.
double gpsDegrees(int32_t value, uint8_t decimals)
{
    const uint32_t v = uint32_t(value);
    const double whole = double((v >> 16) & 0xFF);
    const uint32_t count = (((v & 0xFFFF) << 5) | ((v >> 24) & 0x1F)) & 0x1FFFFF;
    const double degrees = whole + double(count) / 60000 * 0.03125;
    return (decimals & SOUTH_OR_WEST) ? -degrees : degrees;
}

// Web Mercator: the equator lies at MAP_HALF and north is smaller. At a pole the logarithm has no
// finite value, which is why gpsLCD tests LAT_LIMIT first.
double LatToY(double lat)
{
    const double s = std::sin(lat * RAD_PER_DEG);
    return MAP_HALF - MAP_RADIUS * 0.5 * std::log((1 + s) / (1 - s));
}

double YToLat(double y)
{
    // Inverse of LatToY; at MAP_HALF the exponential is 1, the arctangent pi/4 and the latitude 0.
    return (M_PI / 2 - 2 * std::atan(std::exp((y - MAP_HALF) / MAP_RADIUS))) * DEG_PER_RAD;
}

double LonToX(double lon)
{
    return lon * RAD_PER_DEG * MAP_RADIUS + MAP_HALF;
}

double XToLon(double x)
{
    // Not wrapped: an x outside the map gives a longitude beyond 180 degrees either way.
    return (x - MAP_HALF) / MAP_RADIUS * DEG_PER_RAD;
}

const luaL_Reg gpslib[] = {
    {"getPosition", gpsGetPosition},
    {"newPoint", gpsNewPoint},
    {"getLcdXY", gpsLCD},
    {"getLL", gpsLL},
    {"offset", gpsAdjust},
    {"getValue", gpsVal},
    {"getStrig", gpsValString},
    {"m2px", mtopx},
    {"px2m", pxtom},
    {"getDistance", gpsGetDistance},
    {"getBearing", gpsGetBearing},
    {"getDestination", gpsGetDestination},
    {nullptr, nullptr},
};

int luaopen_gps(lua_State* L)
{
    luaL_newmetatable(L, "GpsData");  // kept for applications that look for it; nothing uses it
    luaL_newmetatable(L, POINT);
    // luaL_newmetatable leaves a table on the stack even when the name is already registered, so
    // two are popped; the registry keeps them.
    lua_pop(L, 2);
    luaL_checkversion(L);
    luaL_newlib(L, gpslib);
    return 1;
}

}  // namespace Lua
