#pragma once
// The joystick reader of the serial link: finds and opens a USB joystick through SDL2's joystick
// functions (no SDL event loop; the state is polled) and keeps its axis, button and hat positions.
// SDL is loaded at the first look for a device. Firmware thread only.

#include "joystickwatch.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

struct _SDL_Joystick;
struct SdlLibrary;

// Axis number -> position -32768..32767.
using JoystickAxisMap = QMap<uchar, short>;

// One enumerated device; a default record is empty (id -1, no handle).
struct Joystick {
    int id = -1;
    QString name;
    QString GUID;
    int axesCount = 0;
    int buttonsCount = 0;
    int hatsCount = 0;
    _SDL_Joystick* handle = nullptr;
    JoystickAxisMap axes;
    QMap<uchar, uchar> buttons;  // button number -> 0 or 1
    QMap<uchar, uchar> hats;     // hat number -> SDL hat position bits
};

using JoystickVector = QList<Joystick>;

Q_DECLARE_METATYPE(Joystick)
Q_DECLARE_METATYPE(JoystickVector)
Q_DECLARE_METATYPE(JoystickAxisMap)

class SDLJoystick : public QObject {
    Q_OBJECT

public:
    explicit SDLJoystick(QObject* parent = nullptr);
    ~SDLJoystick() override;

    // Enumerates and opens every device; the remembered one becomes current again.
    Q_INVOKABLE JoystickVector scan();
    // Makes the listed device with this GUID current and remembers the GUID.
    Q_INVOKABLE void setJoystick(const QString& guid);
    // Refreshes the current device's positions; closes it for the program once it is unplugged.
    Q_INVOKABLE JoystickAxisMap processEvent();
    Q_INVOKABLE JoystickAxisMap getCurrentAxes() const;

    // The serial link's choice while none is open: a name beginning with "ORVA" in any case, else the
    // remembered device, else the first listed.
    void chooseDevice();
    // The link's step while none is open: chooses only when a device may have come (see
    // JoystickWatch), so a run without a joystick never loads SDL.
    void lookForDevice();

    bool isOpen() const { return current.handle != nullptr; }
    const Joystick& currentJoystick() const { return current; }

private:
    void select(const Joystick& device);
    void closeListed();
    bool joystickInitialised() const;

    const SdlLibrary* sdl = nullptr;  // null until the first look
    JoystickWatch watch;
    bool firstLook = true;

    Joystick current;
    QString rememberedGuid;
    JoystickVector list;
};
