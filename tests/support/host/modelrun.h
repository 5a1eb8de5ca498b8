#pragma once
// Shared by the end-to-end runs that edit a seeded model through the menus: the seed that starts
// at the start-up screen, the way into Fine Tuning, and the check that the kept model file is the
// placed one but for the keys the run edits.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <initializer_list>

namespace driverrun {

// A seedMore of DriverRun: the test model as `edit` leaves it in place of the plain one, and a
// Config.jsn without fast start, so the start-up screen asks first.
inline bool seedStartUpModel(const QString& seed, const std::function<void(Model&)>& edit)
{
    QFile::remove(seed + "/Model/0001Test.jsn");
    const QByteArray config = R"({"version":"4.24","model-File":"0001Test.jsn","language":"en","color":1})";
    return writeFileBytes(seed + "/Config.jsn", config) && writeTestModel(seed, edit);
}

// A function of `code` named `label`, for a seed's model.
inline ModelFunction namedFunction(int16_t code, const char* label)
{
    ModelFunction f;
    f.code = code;
    f.label.assign(label);
    return f;
}

// From the main screen: Menu, Fine Tuning (the second row, the third of a helicopter after its
// tuning wizard; Up steps to the next row), then its row `row` (0 = the first).
inline QString openFineTuning(int row, bool heli = false)
{
    return "key Menu 60; wait 400; " + key("Up", heli ? 2 : 1) + "key Enter 60; wait 400; " + key("Up", row)
        + "key Enter 60; ";
}

// The file's text with the values (string, number, array or object) of `keys` blanked out.
inline QString maskedValues(const QByteArray& file, std::initializer_list<const char*> keys)
{
    QString text = QString::fromUtf8(file);
    for (const char* key : keys) {
        const QRegularExpression value(
            QStringLiteral("(\"%1\":)(\"[^\"]*\"|[-0-9]+|\\[[^\\]]*\\]|\\{[^}]*\\})").arg(key));
        text.replace(value, QStringLiteral("\\1#"));
    }
    return text;
}

// Expects the two texts equal, showing where the kept one parts from the placed one.
inline void expectSameText(const QString& kept, const QString& placed)
{
    int at = 0;
    while (at < kept.size() && at < placed.size() && kept[at] == placed[at])
        at++;
    EXPECT_EQ(kept.size(), placed.size());
    EXPECT_EQ(at, placed.size()) << "kept: " << kept.mid(at - 80, 240).toStdString()
                                 << "\nplaced: " << placed.mid(at - 80, 240).toStdString();
}

// Expects the kept model file to be the placed one but for the values of `keys`.
inline void expectSameExceptFor(const QByteArray& kept, const QByteArray& placed,
                                std::initializer_list<const char*> keys)
{
    expectSameText(maskedValues(kept, keys), maskedValues(placed, keys));
}

}  // namespace driverrun
