// The switch widgets Sa..Sj: ranges per control type, moves, spring-back and positions.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "sxcontrol.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>

namespace test_sxcontrol {

namespace {

// The widget alone, with the application the driver makes.
struct SwitchFixture {
    HostDriver driver;  // the application
    SxControl sx{QStringLiteral("Sa"), nullptr};
};

}  // namespace

TEST(SxControl, StartsDisabledNamedAndWithoutKeyboardFocus)
{
    SwitchFixture f;
    EXPECT_FALSE(f.sx.isEnabled());
    EXPECT_EQ(f.sx.objectName(), "SxControl");
    EXPECT_EQ(f.sx.slider()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.sx.slider()->maximum(), 1);
    EXPECT_EQ(f.sx.getPos(), -4000);
    f.sx.move(true);  // disabled: nothing moves
    EXPECT_EQ(f.sx.slider()->value(), 0);
}

TEST(SxControl, MovesAndPositionsFollowTheControlType)
{
    struct Case {
        const char* name;
        ControlType type;
        bool enabled;
        const char* moves;  // 'r' right, 'l' left, 'x' key released
        int value;          // slider value afterwards
        int pos;            // getPos afterwards
    };
    const Case cases[] = {
        {"two-position right", CONTROL_SWITCH2, true, "r", 1, 4000},
        {"two-position clamps", CONTROL_SWITCH2, true, "rrr", 1, 4000},
        {"two-position back left", CONTROL_SWITCH2, true, "rl", 0, -4000},
        {"two-position ignores release", CONTROL_SWITCH2, true, "rx", 1, 4000},
        {"three-position centre reads 0", CONTROL_SWITCH3, true, "", 0, 0},
        {"three-position right", CONTROL_SWITCH3, true, "r", 1, 4000},
        {"three-position stays at 1", CONTROL_SWITCH3, true, "rr", 1, 4000},
        {"three-position left from 1", CONTROL_SWITCH3, true, "rlll", -1, -4000},
        {"momentary held", CONTROL_BUTTON, true, "r", 1, 4000},
        {"momentary springs back", CONTROL_BUTTON, true, "rx", 0, -4000},
        {"proportional disabled", CONTROL_PROPORTIONAL, false, "rr", 0, -4000},
        {"absent disabled", CONTROL_ABSENT, false, "r", 0, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchFixture f;
        f.sx.setType(c.type);
        EXPECT_EQ(f.sx.isEnabled(), c.enabled);
        for (const char* m = c.moves; *m; ++m) {
            if (*m == 'x')
                f.sx.release();
            else
                f.sx.move(*m == 'r');
        }
        EXPECT_EQ(f.sx.slider()->value(), c.value);
        EXPECT_EQ(f.sx.getPos(), c.pos);
    }
}

TEST(SxControl, DisablingKeepsRangeAndPosition)
{
    SwitchFixture f;
    f.sx.setType(CONTROL_SWITCH3);
    f.sx.move(false);
    f.sx.setType(CONTROL_PROPORTIONAL);
    EXPECT_FALSE(f.sx.isEnabled());
    EXPECT_EQ(f.sx.slider()->minimum(), -1);
    EXPECT_EQ(f.sx.slider()->value(), -1);
    EXPECT_EQ(f.sx.getPos(), -4000);
    // Momentary again resets the range and the position.
    f.sx.setType(CONTROL_BUTTON);
    EXPECT_EQ(f.sx.slider()->minimum(), 0);
    EXPECT_EQ(f.sx.slider()->value(), 0);
}

TEST(SxControl, MomentarySpringsBackOnMouseReleaseOnly)
{
    SwitchFixture f;
    f.sx.setType(CONTROL_BUTTON);
    f.sx.slider()->setValue(1);
    const QPointF at(2, 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.sx.slider(), &release);
    EXPECT_EQ(f.sx.slider()->value(), 0);

    // A two-position switch has no filter: the mouse leaves it where it is.
    f.sx.setType(CONTROL_SWITCH2);
    f.sx.slider()->setValue(1);
    QMouseEvent again(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.sx.slider(), &again);
    EXPECT_EQ(f.sx.slider()->value(), 1);
}

// A momentary button is pressed only while held: a turn of the mouse wheel over it, which moves a
// slider and never lets go, must not leave it pressed. The latching switches still follow the wheel.
TEST(SxControl, TheWheelMovesLatchingSwitchesButNeverPressesAMomentaryOne)
{
    const struct {
        ControlType type;
        int value;
    } cases[] = {{CONTROL_BUTTON, 0}, {CONTROL_SWITCH2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        SwitchFixture f;
        f.sx.setType(c.type);
        f.sx.resize(100, 40);
        const QPointF at(20, 30);
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(f.sx.slider(), &wheel);
        EXPECT_EQ(f.sx.slider()->value(), c.value);
    }
}

}  // namespace test_sxcontrol
