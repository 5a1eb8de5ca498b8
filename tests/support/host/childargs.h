#pragma once
// A QStringList of arguments for a ChildProcess.

#include "childprocess.h"

#include <QStringList>

#include <string>
#include <vector>

inline std::vector<std::string> childArguments(const QStringList& arguments)
{
    std::vector<std::string> list;
    for (const QString& a : arguments)
        list.push_back(a.toStdString());
    return list;
}
