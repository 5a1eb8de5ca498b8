#pragma once

// Built-in pictures, one-bit BMP files and vector icons. The pictures' pixels are drawn by our build
// (resources/images) and compiled in; the vector icons stack glyphs of the icon face.

#include <cstddef>
#include <cstdint>

class DisplayAdapter;

// A built-in picture. Depths: 1 = mask, rows of (width + 7) / 8 bytes, most significant bit
// first; 4 = alpha mask, two pixels a byte, low nibble first; 8 = alpha mask; 24 = blue,
// green, red; 32 = blue, green, red, alpha. Masks are tinted with Current_Color.
struct Image {
    const uint8_t* data;
    uint16_t width;
    uint16_t height;
    uint8_t bpp;
};

// Pixel bytes of a picture of this size and depth.
constexpr size_t imageDataSize(uint16_t w, uint16_t h, uint8_t bpp)
{
    return bpp == 1 ? size_t((w + 7) / 8) * h
        : bpp == 4  ? (size_t(w) * h + 1) / 2
        : bpp == 8  ? size_t(w) * h
        : bpp == 24 ? size_t(w) * h * 3
        : bpp == 32 ? size_t(w) * h * 4
                    : 0;
}

// The pictures that can be named, ":name"; ended by a null image.
struct FormImage {
    const Image* image;
    const char* name;
};
extern const FormImage FormImages[];

// The picture of the first FormImages entry whose name equals `name` exactly (case
// matters, the ':' belongs to the name); null when there is none.
const Image* getInternalImage(const char* name);

// Loads a one-bit BMP file into a new Image (one block on the large-buffer heap, to be
// released with FreeBitmap). 0 done; 1 no memory or a null argument; 4 not a 1-bit picture
// of at most 480 x 480, 32,000 pixels and a width that is a multiple of 8; 5 cannot open or
// seek; 6 the file ends inside the picture; 7 not a BMP file.
int LoadBitmap(const char* path, Image** out);
void FreeBitmap(Image* image);

// Draws the transmitter-line logo at (x, y + 10), local to the adapter.
void printLogo(DisplayAdapter* adapter, int x, int y);

namespace Images {
extern const Image Add;                  // 30 x 23, 1 bpp
extern const Image Ailevator;            // 24 x 20, 8 bpp
extern const Image Alarm;                // 24 x 20, 8 bpp
extern const Image App;                  // 24 x 20, 8 bpp
extern const Image Arrow;                // 12 x 12, 8 bpp
extern const Image ArrowH;               // 16 x 12, 8 bpp
extern const Image ArrowV;               // 12 x 16, 8 bpp
extern const Image Backspace;            // 36 x 18, 8 bpp
extern const Image Backward;             // 34 x 23, 1 bpp
extern const Image Basic;                // 24 x 20, 8 bpp
extern const Image Bluetooth;            // 24 x 20, 8 bpp
extern const Image Browser;              // 31 x 23, 8 bpp
extern const Image Butterfly;            // 24 x 20, 8 bpp
extern const Image ButtonDown;           // 22 x 22, 1 bpp
extern const Image ButtonLeft;           // 22 x 22, 1 bpp
extern const Image ButtonRight;          // 22 x 22, 1 bpp
extern const Image ButtonUp;             // 22 x 22, 1 bpp
extern const Image CmdLinkTA;            // 30 x 23, 1 bpp
extern const Image CmdLinkTB;            // 30 x 23, 1 bpp
extern const Image Config;               // 24 x 20, 8 bpp
extern const Image ConfirmBig;           // 20 x 20, 1 bpp
extern const Image ConfirmSmall;         // 16 x 14, 1 bpp
extern const Image Curve;                // 30 x 23, 1 bpp
extern const Image CurveIcon;            // 24 x 20, 8 bpp
extern const Image DataAnalyzer;         // 24 x 20, 8 bpp
extern const Image Dec;                  // 16 x 16, 1 bpp
extern const Image DecVol;               // 30 x 23, 1 bpp
extern const Image DelayRampDown;        // 30 x 16, 1 bpp
extern const Image DelayRampUp;          // 30 x 16, 1 bpp
extern const Image DelayStepDown;        // 30 x 16, 1 bpp
extern const Image DelayStepUp;          // 30 x 16, 1 bpp
extern const Image Delete;               // 30 x 23, 1 bpp
extern const Image Delta;                // 24 x 20, 8 bpp
extern const Image DevExplorer;          // 24 x 20, 8 bpp
extern const Image Device;               // 448 x 368, 24 bpp
extern const Image DeviceTB;             // 448 x 368, 24 bpp
extern const Image Diff;                 // 24 x 20, 8 bpp
extern const Image Digitrim;             // 24 x 20, 8 bpp
extern const Image DontSave;             // 30 x 23, 1 bpp
extern const Image DoubleDir;            // 30 x 16, 1 bpp
extern const Image DownLeft;             // 30 x 22, 1 bpp
extern const Image Download;             // 28 x 23, 8 bpp
extern const Image DownRight;            // 30 x 22, 1 bpp
extern const Image EditIcon;             // 16 x 16, 1 bpp
extern const Image Exclamation;          // 24 x 20, 8 bpp
extern const Image Expo;                 // 24 x 20, 8 bpp
extern const Image File;                 // 16 x 16, 8 bpp
extern const Image FM_A;                 // 31 x 16, 1 bpp
extern const Image FM_B;                 // 31 x 16, 1 bpp
extern const Image Fmode;                // 24 x 20, 8 bpp
extern const Image Folder;               // 17 x 16, 8 bpp
extern const Image FolderLinkIcon;       // 24 x 20, 8 bpp
extern const Image Forward;              // 34 x 23, 1 bpp
extern const Image Function;             // 24 x 20, 8 bpp
extern const Image Games;                // 24 x 20, 8 bpp
extern const Image Global;               // 31 x 16, 1 bpp
extern const Image Graph;                // 44 x 20, 8 bpp
extern const Image GraphSmall;           // 16 x 16, 8 bpp
extern const Image Gyro;                 // 24 x 20, 8 bpp
extern const Image HeliTop;              // 80 x 80, 8 bpp
extern const Image Help;                 // 24 x 20, 8 bpp
extern const Image Images;               // 24 x 20, 8 bpp
extern const Image Inc;                  // 16 x 16, 1 bpp
extern const Image IncVol;               // 30 x 23, 1 bpp
extern const Image Info;                 // 24 x 20, 8 bpp
extern const Image Key;                  // 58 x 22, 8 bpp
extern const Image ListBig;              // 20 x 20, 1 bpp
extern const Image ListIcon;             // 15 x 15, 8 bpp
extern const Image LogoTB;               // 218 x 53, 32 bpp
extern const Image LogoTop;              // 205 x 59, 32 bpp
extern const Image LogSw;                // 24 x 20, 8 bpp
extern const Image MainScreen;           // 24 x 20, 8 bpp
extern const Image MainScreen2;          // 24 x 20, 8 bpp
extern const Image Microphone;           // 24 x 20, 8 bpp
extern const Image Mix;                  // 24 x 20, 8 bpp
extern const Image ModelAircraft;        // 63 x 56, 1 bpp
extern const Image ModelAircraftSmall;   // 48 x 32, 1 bpp
extern const Image ModelCopter;          // 63 x 56, 1 bpp
extern const Image ModelCopterSmall;     // 48 x 32, 1 bpp
extern const Image ModelGeneral;         // 67 x 56, 1 bpp
extern const Image ModelGeneralSmall;    // 48 x 32, 1 bpp
extern const Image ModelGeneralSmallTB;  // 48 x 32, 1 bpp
extern const Image ModelGeneralTB;       // 67 x 56, 1 bpp
extern const Image ModelHeli;            // 72 x 56, 1 bpp
extern const Image ModelHeliSmall;       // 48 x 32, 1 bpp
extern const Image ModelSelect;          // 30 x 23, 1 bpp
extern const Image Module;               // 24 x 20, 8 bpp
extern const Image NewModel;             // 24 x 20, 8 bpp
extern const Image Note;                 // 16 x 16, 8 bpp
extern const Image NoteIcon;             // 24 x 20, 8 bpp
extern const Image Offline;              // 58 x 22, 1 bpp
extern const Image OfflineSmall;         // 30 x 22, 1 bpp
extern const Image Online;               // 58 x 22, 1 bpp
extern const Image Options;              // 25 x 23, 1 bpp
extern const Image PlayButton;           // 11 x 18, 1 bpp
extern const Image Player;               // 24 x 20, 8 bpp
extern const Image PowerLed;             // 24 x 20, 8 bpp
extern const Image Rec;                  // 14 x 14, 1 bpp
extern const Image Refresh;              // 16 x 16, 8 bpp
extern const Image RejectBig;            // 20 x 20, 1 bpp
extern const Image RejectSmall;          // 16 x 14, 1 bpp
extern const Image ReproOff;             // 12 x 16, 1 bpp
extern const Image ReproOn;              // 8 x 16, 1 bpp
extern const Image Select;               // 24 x 20, 8 bpp
extern const Image Sensors;              // 24 x 20, 8 bpp
extern const Image Sequencer;            // 24 x 20, 8 bpp
extern const Image ServoDisplay;         // 54 x 24, 8 bpp
extern const Image ServoHold;            // 30 x 23, 1 bpp
extern const Image Servos;               // 24 x 20, 8 bpp
extern const Image ServoSetup;           // 24 x 20, 8 bpp
extern const Image Single;               // 30 x 16, 1 bpp
extern const Image SingleDir;            // 30 x 16, 1 bpp
extern const Image Snaproll;             // 24 x 20, 8 bpp
extern const Image Spirit;               // 96 x 32, 8 bpp
extern const Image Stick;                // 306 x 104, 8 bpp
extern const Image StickSetup;           // 24 x 20, 8 bpp
extern const Image StickSmall;           // 30 x 23, 1 bpp
extern const Image StopButton;           // 16 x 16, 1 bpp
extern const Image StopSmall;            // 14 x 14, 1 bpp
extern const Image Swashmix;             // 24 x 20, 8 bpp
extern const Image SwitchDown;           // 20 x 22, 1 bpp
extern const Image SwitchMid;            // 20 x 22, 1 bpp
extern const Image SwitchNone;           // 20 x 22, 1 bpp
extern const Image SwitchOff;            // 20 x 22, 1 bpp
extern const Image SwitchOn;             // 20 x 22, 1 bpp
extern const Image SwitchPoint;          // 20 x 22, 1 bpp
extern const Image SwitchUp;             // 20 x 22, 1 bpp
extern const Image SwOff2;               // 30 x 23, 1 bpp
extern const Image SwOn2;                // 30 x 23, 1 bpp
extern const Image System;               // 24 x 20, 8 bpp
extern const Image Tail22;               // 96 x 40, 8 bpp
extern const Image ThroLimit;            // 24 x 20, 8 bpp
extern const Image ThrotleLockBig;       // 30 x 23, 1 bpp
extern const Image ThrotleUnLockBig;     // 30 x 23, 1 bpp
extern const Image Timer;                // 24 x 20, 8 bpp
extern const Image TopLeft;              // 30 x 22, 1 bpp
extern const Image TopRight;             // 30 x 22, 1 bpp
extern const Image TreeL;                // 12 x 16, 1 bpp
extern const Image Trim1;                // 40 x 20, 1 bpp
extern const Image Trim2;                // 40 x 20, 1 bpp
extern const Image Trim3;                // 40 x 20, 1 bpp
extern const Image Trim4;                // 40 x 20, 1 bpp
extern const Image Usb;                  // 24 x 20, 8 bpp
extern const Image Vandrel;              // 24 x 20, 8 bpp
extern const Image VarioIcon;            // 24 x 20, 8 bpp
extern const Image Voice;                // 24 x 20, 8 bpp
extern const Image Volume;               // 24 x 20, 8 bpp
extern const Image VTailIcon;            // 24 x 20, 8 bpp
extern const Image WaitSmall;            // 16 x 14, 8 bpp
extern const Image WingMain;             // 310 x 40, 8 bpp
extern const Image WingTailClassic;      // 96 x 40, 8 bpp
extern const Image WingTailV;            // 100 x 40, 8 bpp
extern const Image Wireless;             // 24 x 20, 8 bpp
extern const Image ZoomIn;               // 38 x 23, 1 bpp
extern const Image ZoomOut;              // 38 x 23, 1 bpp

// Pixel data of three pictures that some screens draw directly.
extern const uint8_t StickData[];       // of Stick
extern const uint8_t ButtonDownData[];  // of ButtonDown
extern const uint8_t FolderData[];      // of Folder

// Every built-in picture with its name and the size of its data array; ended by a null
// name. For the review sheet and the tests.
struct CatalogueEntry {
    const char* name;
    const Image* image;
    size_t dataBytes;
};
extern const CatalogueEntry catalogue[];
}  // namespace Images

// An icon drawn at any size from layers of glyphs of the icon face.
class VectorIcon {
public:
    enum IconId : int {
        id_none = 0,
        id_model = 1,
        id_finetuning = 2,
        id_advancedproperties = 3,
        id_timerssensors = 4,
        id_apps = 5,
        id_system = 6,
        id_signal_full = 7,
        id_signal_medium = 8,
        id_signal_low = 9,
        id_signal_none = 10,
        id_tx_module_check = 11,
        id_tx_module_cross = 12,
        id_tx_module_inactive = 13,
        id_battery = 14,
        id_lock_locked = 15,
        id_lock_unlocked = 16,
        id_bt_rune = 17,
        id_bt_logo = 18,
        id_heli_wizard = 19,
    };
    static constexpr int ICON_COUNT = 20;
    static constexpr uint32_t ROLE_COLORS = 0x80000000u;  // glyph flag: colours name roles

    // Colours are 0xAABBGGRR, or alpha in the top byte and a colour role below.
    struct Layer {
        int32_t glyph;  // glyph code, ROLE_COLORS flag in bit 31
        uint32_t color;
        uint32_t altColor;
        int32_t scale;    // thousandths of the icon size
        int32_t offsetX;  // thousandths of the space left over
        int32_t offsetY;
    };
    struct Entry {
        const Layer* layers;
        int32_t count;
    };

    int id;

    explicit VectorIcon(int iconId) : id(iconId) {}

    // Draws the layers in the icon's square at (x, y), local to the adapter; leaves
    // Current_Color at the last layer's colour. Nothing for id 0 or past 19.
    void draw(DisplayAdapter* adapter, int x, int y, int size, bool alternate) const;

    // Where a layer goes: its pixel size and the top-left of its square.
    static void placeLayer(const Layer& layer, int x, int y, int size, int* px, int* py, int* s);
    // The layer's drawing colour, roles resolved in the current colour profile.
    static uint32_t layerColor(const Layer& layer, bool alternate);
};

extern const VectorIcon::Entry iconList[VectorIcon::ICON_COUNT];
