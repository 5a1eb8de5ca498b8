#pragma once

// Colour profiles: every colour on screen is taken from the current profile by role.
// Also the cached model and background pictures.

#include "gui/media.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

enum ColorRole : uint8_t {
    COLOR_BACKGROUND = 0,
    COLOR_TEXT = 1,
    COLOR_FOCUS = 2,
    COLOR_FOCUS_TEXT = 3,
    COLOR_BAR = 4,
    COLOR_BAR_TEXT = 5,
    COLOR_PANEL = 6,
    COLOR_KEY_TEXT = 7,
    COLOR_ALERT = 8,
    COLOR_EDIT_TEXT = 9,
    COLOR_EDIT = 10,
    COLOR_EDIT_KEY_TEXT = 11,
    COLOR_KEY_ALT = 12,
    COLOR_KEY_ALT_TEXT = 13,
    COLOR_HEADER_ICON = 14,
    COLOR_BATTERY = 15,
    COLOR_TRANSPARENT = 16,
};
constexpr int COLOR_ROLE_COUNT = 17;

enum : uint32_t {
    PROFILE_NAME_MESSAGE = 1,  // ColorProfile::nameKind: the name is a UI message id
};

struct ColorProfile {
    uint32_t id;  // compared on its low byte
    union {
        uint32_t message;
        const char* text;
    } name;
    uint32_t nameKind;                  // PROFILE_NAME_MESSAGE, or the name is a text
    uint32_t colors[COLOR_ROLE_COUNT];  // 0xAABBGGRR by ColorRole
};

constexpr int COLOR_PROFILE_COUNT = 10;
extern const ColorProfile COLOR_PROFILES[COLOR_PROFILE_COUNT];

class Theme {
public:
    uint8_t loaded;
    uint8_t ownsProfiles;  // the list owns its records and their name texts
    int32_t currentIndex;  // -1 after clear
    Vector<const ColorProfile*> profiles;
    Vector<const char*> names;

    Theme();
    ~Theme();
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    void clear();
    // Fills the list with the built-in profiles on first use; the profile with the id, else
    // the first; null with an empty list.
    const ColorProfile* setColorProfile(uint8_t id);
    // Rebuilds names in the active language.
    void getProfileNames();
};

extern Theme THEME;
// The profile GetColor reads: "Blue" until a profile is chosen.
extern const ColorProfile* CurrentProfile;

const ColorProfile* SetColorProfile(uint8_t id);
uint32_t GetColor(ColorRole role);
inline uint32_t GetColor(int role)
{
    return GetColor(static_cast<ColorRole>(role));
}
const ColorProfile* GetColorProfile(int index);
int GetColorIndexOf(uint8_t id);
int GetColorProfileNames(const char* const** out);

// Model picture as loaded (0), fitted into 225 x 182 (1) and into 215 x 101 (2).
extern Media::MediaImage ModelImages[3];
extern String ModelImagePath;
// Background picture, cropped to 480 x 440 and without alpha.
extern Media::MediaImage BgImage;
extern String BgImagePath;

// The cached pictures; empty images when the file cannot be loaded. Never null.
Media::MediaImage* GetModelImage(const String& path, uint8_t type);
Media::MediaImage* GetBgImage(const String& path);
