#pragma once
// Shared by the end-to-end runs that edit a seeded model through the menus: the seed that starts
// at the start-up screen, the way into Fine Tuning, and the check that the kept model file is the
// placed one but for the members the run edits.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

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

// The leaves of a JSON document as path -> value: keys and array indexes joined by '/'
// ("Global/Model-Time2", "Flight-Modes/1/Label"); an empty array or object is a leaf too.
inline void jsonLeaves(const QJsonValue& value, const QString& path, QMap<QString, QString>& out)
{
    const QString prefix = path.isEmpty() ? path : path + "/";
    if (value.isObject() && !value.toObject().isEmpty()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            jsonLeaves(it.value(), prefix + it.key(), out);
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            jsonLeaves(array.at(i), prefix + QString::number(i), out);
    } else {
        out.insert(path, QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)));
    }
}

// True when `leaf` is `pattern` or lies below it; a "*" segment of the pattern stands for any
// one key or index.
inline bool pathMatches(const QString& pattern, const QString& leaf)
{
    const QStringList want = pattern.split('/');
    const QStringList have = leaf.split('/');
    if (have.size() < want.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i)
        if (want[i] != QLatin1String("*") && want[i] != have[i])
            return false;
    return true;
}

// Expects the kept model file to be the placed one but for the members at `paths` (see
// pathMatches). Each path must name a member of either file, so a misspelt one cannot excuse
// nothing; a member lost, added or changed anywhere else fails, named by its path.
inline void expectSameExceptFor(const QByteArray& kept, const QByteArray& placed,
                                std::initializer_list<const char*> paths)
{
    QJsonParseError keptError{}, placedError{};
    const QJsonDocument keptDocument = QJsonDocument::fromJson(kept, &keptError);
    const QJsonDocument placedDocument = QJsonDocument::fromJson(placed, &placedError);
    ASSERT_EQ(keptError.error, QJsonParseError::NoError) << keptError.errorString().toStdString();
    ASSERT_EQ(placedError.error, QJsonParseError::NoError) << placedError.errorString().toStdString();
    QMap<QString, QString> keptLeaves, placedLeaves;
    jsonLeaves(keptDocument.isArray() ? QJsonValue(keptDocument.array()) : QJsonValue(keptDocument.object()),
               {}, keptLeaves);
    jsonLeaves(placedDocument.isArray() ? QJsonValue(placedDocument.array())
                                        : QJsonValue(placedDocument.object()),
               {}, placedLeaves);
    auto excused = [&paths](const QString& leaf) {
        for (const char* p : paths)
            if (pathMatches(QString::fromUtf8(p), leaf))
                return true;
        return false;
    };
    for (const char* p : paths) {
        const QString pattern = QString::fromUtf8(p);
        auto names = [&pattern](const QMap<QString, QString>& leaves) {
            for (auto it = leaves.begin(); it != leaves.end(); ++it)
                if (pathMatches(pattern, it.key()))
                    return true;
            return false;
        };
        EXPECT_TRUE(names(keptLeaves) || names(placedLeaves)) << "no member at " << p;
    }
    QStringList all = keptLeaves.keys() + placedLeaves.keys();
    all.removeDuplicates();
    for (const QString& leaf : all) {
        if (excused(leaf))
            continue;
        EXPECT_EQ(keptLeaves.value(leaf, "(missing)").toStdString(),
                  placedLeaves.value(leaf, "(missing)").toStdString())
            << "at " << leaf.toStdString();
    }
}

}  // namespace driverrun
