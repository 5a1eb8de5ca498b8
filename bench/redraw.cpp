// A typical screen redraw through the LCD driver, the function curves list of 24 functions and
// the curve editor with a smoothed 9-point curve, the long sound lists, the telemetry controls and
// the terminal screen, the butterfly's grid and elevator screens, ten full sequencers, a large
// JPEG decoded and fitted, and a new frame published and painted.

#include "benchhost.h"
#include "redrawontop.h"

#include "audio/formalarmmorse.h"
#include "audio/formalarms.h"
#include "audio/formeventsound.h"
#include "audio/formvario.h"
#include "audio/formvoicesensors.h"
#include "audio/vario.h"

#include "forms/formairbraileron.h"
#include "forms/formairbrelevator.h"
#include "forms/formdevices.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctioncurve.h"
#include "forms/formgyro2.h"
#include "forms/formheader.h"
#include "forms/formmixer.h"
#include "forms/formmixersetting.h"
#include "forms/formsequencer.h"
#include "forms/formtelemetrycontrol.h"
#include "forms/formtelemetrycontroledit.h"
#include "forms/formvandrel.h"
#include "gui/curvebox.h"
#include "gui/display.h"
#include "gui/formmanager.h"
#include "lua/formluaapp.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/telemetry.h"
#include "telemetry/devicestruct.h"

#include "gui/media.h"
#include "gui/theme.h"
#include "platform/driver_display.h"
#include "runtime/ioc.h"
#include "runtime/sdram_allocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_Redraw(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    DisplayAdapter root(nullptr);
    // A 32-bit picture and an 8-bit icon mask, as forms draw them.
    std::vector<uint8_t> picture(225 * 182 * 4), icon(32 * 32);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 13);
    for (size_t i = 0; i < icon.size(); ++i)
        icon[i] = uint8_t(i * 7);
    for (auto _ : state) {
        LCD_Clear(GetColor(COLOR_BACKGROUND));
        DisplayAdapter header(&root);
        header.setDimensions(0, 0, 480, 40);
        Current_Color = GetColor(COLOR_BAR);
        header.filledRectangle(0, 0, 480, 40);
        DisplayAdapter form(&root);
        form.setDimensions(0, 40, 480, 440);
        Current_Color = GetColor(COLOR_PANEL);
        form.filledRoundedRectangle(5, 45, 470, 430, 5);
        for (int row = 0; row < 8; ++row) {
            const int y = 50 + row * 45;
            Current_Color = GetColor(row == 2 ? COLOR_FOCUS : COLOR_BAR) & 0xC0FFFFFF;
            form.filledRoundedRectangle(10, y, 460, 40, 10);
            Current_Color = GetColor(COLOR_TEXT);
            form.roundedRectangle(10, y, 460, 40, 10);
            form.drawBitmap(icon.data(), 420, y - 40 + 4, 32, 32, uint8_t(255), 8);
        }
        for (int i = 0; i < 5; ++i) {
            Current_Color = GetColor(COLOR_PANEL);
            form.filledRoundedRectangle(10 + i * 93, 430, 88, 40, 10);
        }
        form.drawBitmap(picture.data(), 240, 100, 225, 182, uint8_t(200), 32);
        Current_Color = GetColor(COLOR_TEXT);
        form.drawLine(10, 300, 470, 380, 2, false);
        form.circle(240, 300, 30);
        LCD_SwitchLayer();
    }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond);

// 24 functions, each with a 9-point curve in the one flight mode.
void buildCurveModel(Model& m)
{
    m.functions.clear();
    m.flightModeCount = 1;
    FlightMode& mode = m.flightModes[0];
    mode.functionSpecs.clear();
    for (int f = 0; f < MAX_FUNCTIONS; f++) {
        ModelFunction fn;
        fn.code = int16_t(f < 13 ? f + 1 : FUNC_USER_FIRST + (f - 13));
        fn.label = "Function";
        m.functions.append(fn);
        FunctionSpec spec(fn.code);
        spec.curveType = CURVE_9_POINT;
        spec.flags |= SPEC_SMOOTH_CURVE;
        for (int i = 0; i < 9; i++) {
            spec.pointsIn[i] = int8_t(-100 + 25 * i);
            spec.pointsOut[i] = int8_t((i * 37) % 200 - 100);
        }
        mode.functionSpecs.append(spec);
    }
    m.actualFlightMode = 0;
}

// One redraw per iteration of the form on top, with the header.
template<class Make, class Each> void redrawForm(benchmark::State& state, Make make, Each each)
{
    setUpBenchHost("bench_redraw");
    buildCurveModel(config.model);
    redrawOnTop(state, make, each);
}

void BM_FunctionCurvesList(benchmark::State& state)
{
    redrawForm(
        state, [] { return new FormFuncCurveDisplay(); }, [] {});
}
BENCHMARK(BM_FunctionCurvesList)->Unit(benchmark::kMicrosecond);

// The editor with a point selected; the smoothed line is rebuilt every frame, as a point moves.
void BM_CurveEditorSmoothNinePoints(benchmark::State& state)
{
    FormFunctionCurve* editor = nullptr;
    redrawForm(
        state,
        [&] {
            editor = new FormFunctionCurve(nullptr, 4);
            editor->curveBox->selected = 4;
            return editor;
        },
        [&] { editor->curveBox->flags |= Curvebox::FLAG_REBUILD; });
}
BENCHMARK(BM_CurveEditorSmoothNinePoints)->Unit(benchmark::kMicrosecond);

// `count` free mixes between the functions, with a switch, on an aeroplane with four aileron
// servos.
void addFreeMixes(Model& m, int count)
{
    m.modelType = MODEL_AERO;
    m.wingType = 4;
    m.mixesMain.clear();
    m.flightModes[0].mixValues.clear();
    for (int i = 0; i < count; i++) {
        FunctionMix mix;
        mix.intensity = int8_t(i * 7 % 200 - 100);
        mix.sw.setSwitchFunc(8, 9, 4000);
        m.addMix(mix, int16_t(i % 13 + 1), FUNC_AILERON, true);
    }
}

void BM_FreeMixesListOfThirty(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            addFreeMixes(config.model, MAX_MIXES);
            return new FormMixer();
        },
        [] {});
}
BENCHMARK(BM_FreeMixesListOfThirty)->Unit(benchmark::kMicrosecond);

// The alarm list full: 40 rows, each looking its sensor up.
void BM_AlarmListOfForty(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            Telemetry t(0x00120021, 1);
            std::snprintf(t.label, sizeof t.label, "Cell");
            std::snprintf(t.unit, sizeof t.unit, "V");
            m.telemDetect.append(t);
            while (m.alarms.count < 40) {
                AlarmSound a;
                a.sensorId = 0x00120021;
                a.sensorParam = 1;
                a.threshold = int32_t(m.alarms.count) * 10;
                a.decimals = 2;
                m.addAlarmSound(a);
            }
            return new FormAlarms();
        },
        [] {});
}
BENCHMARK(BM_AlarmListOfForty)->Unit(benchmark::kMicrosecond);

// The Morse alarms with every letter row shown.
void BM_MorseLetters(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            config.model.alarmFlags |= ALARM_MORSE;
            return new FormAlarmMorse();
        },
        [] {});
}
BENCHMARK(BM_MorseLetters)->Unit(benchmark::kMicrosecond);

// The vario screen's 100 ms tick (the live value and bar) and the redraw after it.
void BM_VarioTick(benchmark::State& state)
{
    FormVario* vario = nullptr;
    redrawForm(
        state,
        [&] {
            config.model.vario.mode = VARIO_SENSOR;
            config.model.vario.settings[0].enabled = 1;
            vario = new FormVario();
            return vario;
        },
        [&] { vario->timerCallback(); });
}
BENCHMARK(BM_VarioTick)->Unit(benchmark::kMicrosecond);

// The settings of a mix whose slave has four servos: every output column and the "(N)" label.
void BM_FreeMixSettingsFourServos(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            addFreeMixes(config.model, 1);
            return new FormMixerSetting(nullptr, 0);
        },
        [] {});
}
BENCHMARK(BM_FreeMixSettingsFourServos)->Unit(benchmark::kMicrosecond);

// The full list of 40 event sounds, each with a switch and a delay.
void BM_EventSoundsListOfForty(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            m.eventSounds.clear();
            for (int i = 0; i < FormEventSound::MAX_ROWS; i++) {
                m.addEventSound();
                m.eventSounds.data[i].sw.setSwitchFunc(8, 9, 4000);
                m.eventSounds.data[i].delay = uint8_t(i * 5);
            }
            return new FormEventSound();
        },
        [] {});
}
BENCHMARK(BM_EventSoundsListOfForty)->Unit(benchmark::kMicrosecond);

// "Sensors & Variables" over 80 telemetry values of ten devices, each device headed by its name.
void BM_VoiceSensorsOfEightyValues(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            m.telemDetect.clear();
            for (uint32_t i = 0; i < 80; i++) {
                Telemetry t(0x1000u + i / 8, uint8_t(i % 8));
                std::snprintf(t.label, sizeof t.label, "Value %u", unsigned(i));
                t.dataType = 1;
                m.telemDetect.append(t);
            }
            return new FormVoiceSensors(&m);
        },
        [] {});
}
BENCHMARK(BM_VoiceSensorsOfEightyValues)->Unit(benchmark::kMicrosecond);

// The telemetry controls list with all 16 enabled, half proportional, and its 100 ms refresh.
void BM_TelemetryControlsOfSixteen(benchmark::State& state)
{
    FormTelemetryControl* list = nullptr;
    redrawForm(
        state,
        [&] {
            for (int i = 0; i < 16; i++) {
                TelemetryControl* c = config.model.getTelemetryControl(i);
                c->flags = uint8_t(TELCTRL_ENABLED | (i % 2 ? TELCTRL_PROP : 0));
                c->output = int16_t(i * 500 - 4000);
            }
            list = new FormTelemetryControl();
            return list;
        },
        [&] { list->timerCallback(); });
}
BENCHMARK(BM_TelemetryControlsOfSixteen)->Unit(benchmark::kMicrosecond);

// The telemetry control editor over 80 sensor values.
void BM_TelemetryControlEditOfEightySensors(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            m.telemDetect.clear();
            for (uint32_t i = 0; i < 80; i++) {
                Telemetry t(0xA800u + i / 8, uint8_t(i % 8 + 1));
                std::snprintf(t.label, sizeof t.label, "Value %u", unsigned(i));
                t.dataType = 1;
                m.telemDetect.append(t);
            }
            TelemetryControl* c = m.getTelemetryControl(0);
            c->flags = TELCTRL_ENABLED | TELCTRL_PROP;
            c->sensorId = 0xA801;
            c->param = 3;
            return new FormTelemetryControlEdit(&m, 0);
        },
        [] {});
}
BENCHMARK(BM_TelemetryControlEditOfEightySensors)->Unit(benchmark::kMicrosecond);

// The terminal screen with both lines full, and its 20 ms key tick.
void BM_VandrelScreen(benchmark::State& state)
{
    FormVandrel* terminal = nullptr;
    redrawForm(
        state,
        [&] {
            std::snprintf(vandrelText1, sizeof vandrelText1, "%s", "RX SETUP   MENU ");
            std::snprintf(vandrelText2, sizeof vandrelText2, "%s", "> Servo 1  1500 ");
            terminal = new FormVandrel();
            return terminal;
        },
        [&] { terminal->timerCallback(); });
}
BENCHMARK(BM_VandrelScreen)->Unit(benchmark::kMicrosecond);

// "Sequencer" with all ten sequencers full (16 points on both paths), the shown one running: the
// cursor follows it, so every frame moves the graphs.
void BM_SequencerTenFullOneRunning(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            for (int i = 0; i < 10; i++) {
                Sequencer& s = m.sequence[i];
                s.forward.count = 0;
                s.back.count = 0;
                for (int k = 0; k < 16; k++) {
                    s.insertPoint(uint16_t(k * 5 + i), int8_t((k * 37 + i) % 250 - 125));
                    s.insertPointBack(uint16_t(k * 6 + i), int8_t((k * 53 + i) % 250 - 125));
                }
            }
            m.sequence[0].flags = SEQ_ASYMM | SEQ_RUNNING | SEQ_FORWARD;
            return new FormSequencer();
        },
        [] {
            Sequencer& s = config.model.sequence[0];
            s.time = (s.time + 20) % 8000;
        });
}
BENCHMARK(BM_SequencerTenFullOneRunning)->Unit(benchmark::kMicrosecond);

std::string writeLargeJpeg()
{
    const std::string path = (std::filesystem::temp_directory_path() / "bench_redraw_large.jpg").string();
    const int w = 3000, h = 2000;
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(w * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w * 3; ++x)
            row[x] = uint8_t((x + c.next_scanline) * 5);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
}

void BM_LargeJpegFit(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    static const std::string path = writeLargeJpeg();
    for (auto _ : state) {
        Media::MediaImage image, fitted;
        if (Media::MediaImage::createImageFromFile(&image, path.c_str()) != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        image.getResized(&fitted, 225, 182, Media::RESIZE_FIT);
        benchmark::DoNotOptimize(fitted.pixels);
    }
}
BENCHMARK(BM_LargeJpegFit)->Unit(benchmark::kMillisecond);

// An aeroplane with four ailerons and four flaps, two elevators and a butterfly adjust control:
// the butterfly's sub-screens at their fullest.
void buildButterflyModel(Model& m)
{
    m.modelType = MODEL_AERO;
    m.wingType = 6;
    m.tailType = 1;
    m.flightModeCount = 1;
    FlightMode& mode = m.flightModes[0];
    mode.brakeAdjustSwitch = SwitchItem(true, false);
    mode.brakeAdjustSwitch.setProportionalFunc(4, 5);
    for (int i = 0; i < 12; i++)
        mode.brakeMix[i] = int16_t(i * 10 - 60);
    for (int8_t& amount : mode.brakeAdjust)
        amount = 25;
    mode.brakeElevCurve.type = CURVE_5_POINT;
    mode.brakeSmooth = 1;
    m.actualFlightMode = 0;
}

// The grid of four columns with its live values under every box.
void BM_ButterflySurfacesFourColumns(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    buildButterflyModel(config.model);
    redrawOnTop(
        state, [] { return new FormAirbrAileron(nullptr); }, [] {});
}
BENCHMARK(BM_ButterflySurfacesFourColumns)->Unit(benchmark::kMicrosecond);

// The elevator screen: two servos, the smoothed curve with its marker.
void BM_ButterflyElevator(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    buildButterflyModel(config.model);
    redrawOnTop(
        state, [] { return new FormAirbrElevator(nullptr); }, [] {});
}
BENCHMARK(BM_ButterflyElevator)->Unit(benchmark::kMicrosecond);

// An application form of twenty rows, each a label and a number box, whose print callback runs
// on every redraw.
void BM_LuaAppFormOfForty(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orva_bench_luaform";
    std::filesystem::create_directories(dir / "Apps");
    std::filesystem::current_path(dir);
    if (FILE* f = std::fopen("Apps/bench.lua", "wb")) {
        std::fputs("return { init = function() system.registerForm(1, MENU_APPS, 'Bench', nil, nil,"
                   " function(w, h) end, nil) end }",
                   f);
        std::fclose(f);
    }
    const uint32_t id = uint32_t(Lua::getIdFromString("bench.lua"));
    LuaAppList apps{1, true};
    LuaAppCfg entry;
    entry.appID = int32_t(id);
    apps.append(entry);
    Lua::loadApps(&apps, false);
    Lua::runStep(Lua::APP_INIT, 1);
    std::filesystem::current_path(home);
    redrawOnTop(state, [id] {
        auto* form = new FormLuaApp(id, 1, String("Bench"), 0);
        LuaFormParams p;
        p.label = "Value";
        for (int row = 0; row < 20; row++) {
            form->addRow(2);
            form->addLabel(p);
            form->addIntbox(row, -100, 100, 0, 1, 1, Lua::NO_REF, LuaFormParams());
        }
        return form;
    });
    Lua::close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LuaAppFormOfForty)->Unit(benchmark::kMicrosecond);
// The device explorer's 20 ms tick over 16 listed devices, four of them on extension ports: the
// list is compared and the state icons set, with no rebuild, then the redraw.
void BM_DeviceExplorerTickSixteenDevices(benchmark::State& state)
{
    FormDevices* explorer = nullptr;
    redrawForm(
        state,
        [&] {
            deviceSettings.reset(true);
            for (uint32_t i = 1; i <= MAX_DEVICES; i++)
                deviceSettings.addDevice(0x100 + i, 0, uint16_t(i), i > 12 ? 0x101 : 0,
                                         uint8_t(i > 12 ? i - 12 : 0), 1, i == 1 ? 4 : 0, nullptr, 1, 0, 0);
            explorer = new FormDevices();
            return explorer;
        },
        [&] { explorer->timerCallback(); });
}
BENCHMARK(BM_DeviceExplorerTickSixteenDevices)->Unit(benchmark::kMicrosecond);

// The gyro screen of a helicopter with three gyros: the three blocks, their outputs and the line.
void BM_GyroSettingsThreeGyros(benchmark::State& state)
{
    redrawForm(
        state,
        [] {
            Model& m = config.model;
            m.modelType = MODEL_HELI;
            // The two functions after the governor become the second and third gyro.
            const int16_t codes[] = {FUNC_GYRO2, FUNC_GYRO3};
            for (int k = 0; k < 2; k++) {
                m.functions.data[13 + k].code = codes[k];
                m.flightModes[0].functionSpecs.data[13 + k].functionId = codes[k];
            }
            return new FormGyro2();
        },
        [] {});
}
BENCHMARK(BM_GyroSettingsThreeGyros)->Unit(benchmark::kMicrosecond);

// A new frame in which only a band of rows changed (the header's clock, a value on a tile),
// published and painted by a shown window: the copy of the rows, their conversion and the paint.
// The argument is the band's height in rows.
void BM_NewFrameOfAChangedBand(benchmark::State& state)
{
    setUpBenchHost("bench_redraw");
    DisplayDriver* const shared = DRIVER_INSTANCE;
    DisplayDriver lcd;  // takes the entry points until the end
    lcd.show();
    QApplication::processEvents();
    LCD_Clear(0xFF204060);
    LCD_SwitchLayer();
    const auto rows = uint16_t(state.range(0));
    uint32_t colours[] = {0xFFFFFFFF, 0xFF000000};
    int k = 0;
    for (auto _ : state) {
        Current_Color = colours[k ^= 1];
        LCD_Bitmap(nullptr, 20, 10, 200, rows, 0, 0, 200, rows, 255, 0, 0);
        LCD_SwitchLayer();
        lcd.updateOnNewFrame();
        QApplication::processEvents();
    }
    DRIVER_INSTANCE = shared;
}
BENCHMARK(BM_NewFrameOfAChangedBand)->Arg(24)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace
