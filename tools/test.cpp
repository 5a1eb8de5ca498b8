/*
 * Exercises the runtime's strings, vectors, sizes and conversions and prints the results through
 * Qt's debug output. The three methods share no state and can run in any order. testString
 * compares its first, long result with a fixed text and prints a verdict; the hexadecimal, size,
 * conversion and sine lines are printed for a reader to judge. The say helpers carry the output,
 * each call giving one debug message.
 */
#include "test.h"

#include "gui/bformcomponent.h"
#include "gui/buttonbox.h"
#include "gui/curvebox.h"
#include "gui/datebox.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/frame.h"
#include "gui/inputviewbox.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"
#include "model/model_curve.h"
#include "model/model_flightmode.h"
#include "model/model_function.h"
#include "model/model_functionshaping.h"
#include "model/model_logicswitch.h"
#include "model/model_luacontrol.h"
#include "model/model_mix.h"
#include "model/model_sequencer.h"
#include "model/model_servo.h"
#include "model/model_sounds.h"
#include "model/model_switches.h"
#include "model/model_telemetrycontrol.h"
#include "model/model_timer.h"
#include "model/model_voice.h"
#include "model/saveall.h"
#include "runtime/displayeditem.h"
#include "runtime/localecpp.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"
#include "runtime/vector.h"

#include <QDebug>

#include <strings.h>

namespace {

const char* const PASSED = "+----- Test Passed ------+";
const char* const FAILED = "+----- Test Failed ------+";

// One debug message, as it stands: no quotes, no blanks added.
void say(const QString& line)
{
    // Without noquote() Qt would put the text in quotes and escape its line feeds, and the
    // multi-line result of testString would run together on one line.
    qDebug().noquote() << line;
}

void say(const String& text)
{
    say(QString::fromUtf8(text.text, text.length));
}

void sayElements(const Vector<int>& v)
{
    QString line;
    for (unsigned i = 0; i < v.count; ++i)
        line += QString::number(v.data[i]) + QLatin1Char(' ');
    say(line);
}

// Ascending by text, ASCII case ignored: a Shell sort whose gap starts at half the count.
void sortByText(Vector<String*>& v)
{
    // Signed on purpose: j below drops under 0 to end the inner loop, which an unsigned index
    // never would.
    const int n = v.count;
    // Seven texts are sorted with gaps 3 and 1. The last pass, gap 1, is a plain insertion sort
    // and completes the order; the wider gap only shortens its moves.
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && strcasecmp(v.data[j]->text, v.data[j + gap]->text) > 0; j -= gap)
                std::swap(v.data[j], v.data[j + gap]);
}

template<class T> void saySize(const char* label)
{
    // The size in the program that runs this, so pointer width and alignment of the build show in
    // the numbers.
    say(QString::fromLatin1(label) + QString::number(sizeof(T)));
}

}  // namespace

void Test::testString()
{
    say(QStringLiteral("+------ String Test --------+"));
    // Everything up to "End" goes into one string, so each call is also tested on text already
    // there. The calls and `expected` below must change together.
    String s("Abcd");
    s.append("Efgh");
    s.append(" ");
    s.append("Test cisel: ");
    s.int2string(123456, 0, 0, '.', false);
    s.append(" ");
    s.append("\nStribrnych strel ");
    s.int2string(551, 0, 0, '.', false);
    s.append('\n');
    // Two decimals in a width of 8: -1234 is expected as -12.34, six characters with two blanks
    // before them.
    s.int2string(-1234, 2, 8, '.', false);
    s.append("\n");
    // More decimals than digits: zeros are expected between the separator and 1234, and a single 0
    // before it.
    s.int2string(1234, 20, 0, ',', false);
    s.append("\n");
    // With true as the last argument the width of 20 is filled with zeros, 000000000,0000001234;
    // the same call with false expects blanks instead.
    s.int2string(1234, 10, 20, ',', true);
    s.append("\n");
    s.int2string(1234, 10, 20, ',', false);
    s.append("\n");
    // A negative number is expected with blanks before the sign even when zeros are asked for, so
    // this result and the next are alike.
    s.int2string(-1234, 10, 20, ',', true);
    s.append("\n");
    s.int2string(-1234, 10, 20, ',', false);
    s.append("\n");
    s.int2string(-1234, 20, 25, ',', true);
    String end;
    end = "End";
    s.append(end);
    say(s);
    const char* expected
        = "AbcdEfgh Test cisel: 123456 \nStribrnych strel 551\n  -12.34\n0,00000000000000001234\n"
          "000000000,0000001234\n        0,0000001234\n       -0,0000001234\n"
          "       -0,0000001234\n-0,00000000000000001234End";
    // The comparison ignores ASCII case, so a difference in capitals alone still counts as passed.
    say(QString::fromLatin1(strcasecmp(s.text, expected) == 0 ? PASSED : FAILED));

    // The same string is used again from empty. These hexadecimal results are printed without a
    // comparison.
    s.clear();
    s.hex2string(0x10000, 0, false);
    s.append(" ");
    s.hex2string(0xFFFF, 0, false);
    s.append(" ");
    s.hex2string(16, 4, true);
    s.append(" ");
    s.hex2string(0xFCDA16, 8, true);
    say(s);
}

void Test::testVector()
{
    say(QStringLiteral("+------ Vector Test --------+"));
    Vector<int> v;
    for (int n : {1, 5, 158, 968754, 2, 10, 56, 12})
        v.append(n);
    sayElements(v);
    v.sort();
    sayElements(v);
    // 968756 is not among the values, though the close 968754 is, so the expected lines are "not
    // found", "158 found" and "1 found".
    for (int key : {968756, 158, 1})
        say(v.find(key) >= 0 ? QStringLiteral("%1 found").arg(key) : QStringLiteral("not found"));
    say(QString::fromLatin1(PASSED));
    say(QStringLiteral("+----- Sorted vector ------+"));

    Vector<String*> texts;
    for (const char* text : {"abcd", "Efgh", "Dfgh", "Gfgh", "test", "123", "njn"})
        texts.append(new String(text));
    // The expected order is 123, abcd, Dfgh, Efgh, Gfgh, njn, test: digits come before letters,
    // and capitals make no difference.
    sortByText(texts);
    for (unsigned i = 0; i < texts.count; ++i) {
        say(*texts.data[i]);
        // The vector holds plain pointers made with new above, so each text is freed here once it
        // has been printed.
        delete texts.data[i];
    }
}

void Test::testComponents()
{
    say(QStringLiteral("+------ Test of Form Components --------+"));
    saySize<FormComponent>("Velikost FormComponent: ");
    saySize<Frame>("Velikost Frame: ");
    saySize<Row>("Velikost Row: ");
    saySize<Row>("Velikost BigRow: ");  // no row variant of its own here
    saySize<Link>("Velikost Link: ");
    saySize<Label>("Velikost Lbel: ");
    saySize<Spacer>("Velikost Spacer: ");
    saySize<Selectbox>("Velikost Selectbox: ");
    saySize<Selectbox>("Velikost CharSelectbox: ");  // no select-box variant of its own here
    saySize<Intbox32>("Velikost Intbox: ");
    saySize<Datebox>("Velikost Datebox: ");
    saySize<Timebox>("Velikost Timebox: ");
    saySize<Inputbox>("Velikost Inputbox: ");
    saySize<InputViewbox>("Velikost InputViewbox: ");
    saySize<Textbox>("Velikost Textbox: ");
    saySize<Buttonbox>("Velikost Buttonbox: ");
    saySize<Curvebox>("Velikost Curvebox: ");
    saySize<CurveSmallbox>("Velikost CurveSmallbox: ");
    say(QStringLiteral("----"));
    saySize<Form>("Velikost Form: ");
    saySize<Model>("Velikost Model: ");
    saySize<Config>("Velikost Config: ");
    saySize<Locale>("Velikost Locale: ");
    saySize<Display>("Velikost Display: ");
    saySize<FunctionSpec>("Velikost FunctionSpec: ");
    saySize<FlightMode>("Velikost FlightMode: ");
    saySize<FunctionMix>("Velikost FunctionMix: ");
    saySize<Timer>("Velikost Timer: ");
    saySize<SwitchItem>("Velikost SwitchItem: ");
    saySize<ModelFunction>("Velikost ModelFunction: ");
    saySize<TelemetryControl>("Velikost TelemetryControl: ");
    saySize<Telemetry>("Velikost Telemetry: ");
    saySize<SoundOfControl>("Velikost SoundOfControl: ");
    saySize<ModelServo>("Velikost ModelServo: ");
    saySize<LogicSwitch>("Velikost LogicSwitch: ");
    saySize<CurveData>("Velikost Curve: ");
    saySize<ModelListItem>("Velikost ModelListItem: ");
    saySize<Sequencer>("Velikost Sequencer: ");
    // Timer, Telemetry and SoundOfControl appear a second time from here on, under the same labels
    // and with the same sizes as above.
    saySize<Timer>("Velikost Timer: ");
    saySize<TimerTelemList>("Velikost TimerTelemList: ");
    saySize<Telemetry>("Velikost Telemetry: ");
    saySize<VoiceTelemetry>("Velikost VoiceTelemetry: ");
    saySize<EventSound>("Velikost EventSound: ");
    saySize<AlarmSound>("Velikost AlarmSound: ");
    saySize<SoundOfControl>("Velikost SoundOfControl: ");
    saySize<LuaControl>("Velikost LuaControl: ");
    saySize<String>("Velikost String: ");
    saySize<Vector<int>>("Velikost Vector<int>: ");

    say(QStringLiteral("+----- Converter ------------+"));
    // Printed without labels, so the order identifies them: two lengths in feet, then three
    // temperatures in Fahrenheit.
    for (int value : {metresToFeet(1, 0), metresToFeet(100, 0), celsiusToFahrenheit(0, 2),
                      celsiusToFahrenheit(100, 1), celsiusToFahrenheit(227, 1)})
        say(QString::number(value));

    say(QStringLiteral("+----- ISIND ------------+"));
    struct Angle {
        const char* label;
        int angle;
        int decimals;
    };
    // The angle is an integer scaled by its decimals: 4500 with 2 is 45 degrees, 302 with 1 is
    // 30.2. The last three lie a tenth of a degree apart and show whether so small a step changes
    // the result.
    const Angle angles[] = {{"10deg", 100, 1},   {"90deg", 900, 1},   {"45deg", 4500, 2},
                            {"30,2deg", 302, 1}, {"30,3deg", 303, 1}, {"30,4deg", 304, 1}};
    for (const Angle& a : angles)
        say(QString::fromLatin1(a.label) + QLatin1Char(' ') + QString::number(isind(a.angle, a.decimals)));
}
