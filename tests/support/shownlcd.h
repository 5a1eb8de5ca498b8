#pragma once

// For tests of the LCD driver as a window paints it: a driver of its own, shown, and a wait on
// the event loop.

#include "lcdhost.h"
#include "platform/driver_display.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace lcdhost {

// Runs the event loop until `done` or 10 s have passed; the result of `done`.
inline bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// A driver of its own, shown as a window is: it takes the entry points, and the shared driver has
// them again once it goes.
class ShownDriver {
public:
    ShownDriver() : m_saved(&driver()), m_driver(std::make_unique<DisplayDriver>()) { m_driver->show(); }
    ~ShownDriver()
    {
        m_driver.reset();
        DRIVER_INSTANCE = m_saved;
    }
    ShownDriver(const ShownDriver&) = delete;
    ShownDriver& operator=(const ShownDriver&) = delete;
    DisplayDriver* operator->() const { return m_driver.get(); }
    DisplayDriver* get() const { return m_driver.get(); }

private:
    DisplayDriver* m_saved;
    std::unique_ptr<DisplayDriver> m_driver;
};

}  // namespace lcdhost
