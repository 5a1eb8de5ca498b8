#pragma once
// The files the sound settings screens save, read back for a member-by-member comparison: the
// configuration and the current model's file, each written once before a screen runs and again
// after it, every leaf compared but those the screen was meant to change.

#include "cwdfiles.h"
#include "model/config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <initializer_list>
#include <string>

namespace soundformfiles {

inline QJsonValue readJson(const std::string& path)
{
    const QJsonDocument doc
        = QJsonDocument::fromJson(QByteArray::fromStdString(cwdfiles::readFile(path.c_str())));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// The leaves as path -> compact JSON: keys and array indexes joined by '/'; a model-file section
// (an object with "Type") is named by its type, so that "Event-Sounds/0/File" names a leaf.
inline void leaves(const QJsonValue& value, const QString& path, QMap<QString, QString>& out)
{
    const QString prefix = path.isEmpty() ? path : path + "/";
    if (value.isObject() && !value.toObject().isEmpty()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            leaves(it.value(), prefix + it.key(), out);
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue item = array.at(i);
            const QString type = item.toObject().value("Type").toString();
            leaves(item, prefix + (path.isEmpty() && !type.isEmpty() ? type : QString::number(i)), out);
        }
    } else {
        out.insert(path, QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)));
    }
}

inline QMap<QString, QString> leavesOf(const std::string& path)
{
    QMap<QString, QString> out;
    leaves(readJson(path), QString(), out);
    return out;
}

inline bool under(const QString& leaf, std::initializer_list<const char*> edited)
{
    for (const char* e : edited)
        if (leaf == e || leaf.startsWith(QString(e) + "/"))
            return true;
    return false;
}

// Every leaf of `after` is the one of `before`, except those under the `edited` paths.
inline void expectOnlyChanged(const QMap<QString, QString>& before, const QMap<QString, QString>& after,
                              std::initializer_list<const char*> edited)
{
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!under(it.key(), edited)) {
            EXPECT_EQ(after.value(it.key(), "<missing>").toStdString(), it.value().toStdString())
                << it.key().toStdString();
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!under(it.key(), edited)) {
            EXPECT_TRUE(before.contains(it.key())) << "added " << it.key().toStdString();
        }
    }
}

// ./Config.jsn as the configuration stands now.
inline QMap<QString, QString> savedConfig()
{
    config.dirty = true;
    EXPECT_EQ(config.save(), 0);
    return leavesOf("Config.jsn");
}

// The current model's file as the model stands now (outside the model access).
inline QMap<QString, QString> savedModel()
{
    if (config.model.runState == 0)
        config.model.runState = 1;  // a model that was never set up is not written
    EXPECT_EQ(config.model.save(true), 0);
    return leavesOf(std::string("Model/") + config.model.filename);
}

}  // namespace soundformfiles
