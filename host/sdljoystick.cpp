#include "sdljoystick.h"

#include "sdllibrary.h"

#include <QDebug>

namespace {

QString guidText(const SdlLibrary& sdl, SDL_JoystickGUID guid)
{
    char text[64] = {};
    sdl.joystickGetGUIDString(guid, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Every position of a newly enumerated device starts at 0.
template<typename V> QMap<uchar, V> zeroMap(int count)
{
    QMap<uchar, V> map;
    for (int i = 0; i < count && i <= 0xFF; i++)
        map.insert(uchar(i), V(0));
    return map;
}

}  // namespace

SDLJoystick::SDLJoystick(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Joystick>();
    qRegisterMetaType<JoystickVector>();
    qRegisterMetaType<JoystickAxisMap>();
}

SDLJoystick::~SDLJoystick()
{
    if (joystickInitialised())
        sdl->quit();  // also closes the opened devices
}

bool SDLJoystick::joystickInitialised() const
{
    return sdl && sdl->wasInit(SDL_INIT_JOYSTICK) != 0;
}

void SDLJoystick::closeListed()
{
    // Each enumeration opens every device again; closing the previous opens keeps SDL's count at one.
    if (joystickInitialised())
        for (const Joystick& j : list)
            sdl->joystickClose(j.handle);
    list.clear();
}

JoystickVector SDLJoystick::scan()
{
    closeListed();
    current = Joystick();
    if (!sdl)
        sdl = sdlLibrary();
    if (!sdl)
        return list;
    // SDL would otherwise turn SIGTERM and SIGINT into a quit event nobody reads; the program
    // handles them itself.
    sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Once only: SDL counts its inits in eight bits, and after 256 it reads as down (so nothing is
    // read from an open device) and starts its joystick layer over the running one.
    if (!joystickInitialised() && sdl->init(SDL_INIT_JOYSTICK) != 0) {
        qCritical() << "SDL_INIT_JOYSTICK is fail";
        return list;
    }
    sdl->joystickUpdate();  // lets SDL notice devices plugged in since the last look
    const int count = sdl->numJoysticks();
    for (int i = 0; i < count; i++) {
        Joystick j;
        j.id = i;
        j.name = QString::fromUtf8(sdl->joystickNameForIndex(i));
        j.GUID = guidText(*sdl, sdl->joystickGetDeviceGUID(i));
        j.handle = sdl->joystickOpen(i);
        if (!j.handle) {
            qCritical() << "SDL_JoystickOpen is fail, index:" << i;
            return list;
        }
        j.axesCount = sdl->joystickNumAxes(j.handle);
        j.buttonsCount = sdl->joystickNumButtons(j.handle);
        j.hatsCount = sdl->joystickNumHats(j.handle);
        j.axes = zeroMap<short>(j.axesCount);
        j.buttons = zeroMap<uchar>(j.buttonsCount);
        j.hats = zeroMap<uchar>(j.hatsCount);
        list.append(j);
        qDebug().noquote() << QString::asprintf(
            "idx: %d, GUID: %s name: %s (axes: %d, buttons: %d, hats: %d)", i, qPrintable(j.GUID),
            qPrintable(j.name), j.axesCount, j.buttonsCount, j.hatsCount);
        if (j.GUID == rememberedGuid) {
            current = j;
            processEvent();
        }
    }
    return list;
}

void SDLJoystick::setJoystick(const QString& guid)
{
    if (!joystickInitialised())
        scan();
    current = Joystick();
    rememberedGuid = guid;
    for (const Joystick& j : list) {
        if (j.GUID == guid) {
            current = j;
            processEvent();
            return;
        }
    }
}

JoystickAxisMap SDLJoystick::processEvent()
{
    if (!joystickInitialised() || !current.handle)
        return {};
    sdl->joystickUpdate();
    if (!sdl->joystickGetAttached(current.handle)) {
        current = Joystick();
        watch.lookAgain();  // another device may be there
        return {};
    }
    for (int i = 0; i < current.axesCount && i <= 0xFF; i++)
        current.axes[uchar(i)] = sdl->joystickGetAxis(current.handle, i);
    for (int i = 0; i < current.buttonsCount && i <= 0xFF; i++)
        current.buttons[uchar(i)] = sdl->joystickGetButton(current.handle, i);
    for (int i = 0; i < current.hatsCount && i <= 0xFF; i++)
        current.hats[uchar(i)] = sdl->joystickGetHat(current.handle, i);
    return current.axes;
}

JoystickAxisMap SDLJoystick::getCurrentAxes() const
{
    return current.axes;
}

void SDLJoystick::select(const Joystick& device)
{
    setJoystick(device.GUID);
    qDebug().noquote() << "Set joystick " + device.name;
}

void SDLJoystick::chooseDevice()
{
    const JoystickVector found = scan();
    for (const Joystick& j : found) {
        if (j.name.left(4).compare("ORVA", Qt::CaseInsensitive) == 0) {
            select(j);
            break;
        }
    }
    if (!isOpen() && !found.isEmpty())
        select(found.first());
}

void SDLJoystick::lookForDevice()
{
    // At the first look, devices attached inside the process before the reader was made count too.
    const bool running = firstLook && sdlJoystickRunning();
    firstLook = false;
    if (watch.shouldLook() || running)
        chooseDevice();
}
