/*
 * Lists a folder's subfolders through Qt and passes each name to a plain callback.
 */
#include "platform/folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

int txListFolders(const char* path, FolderVisitor visit, void* context)
{
    if (!path || !visit)
        return 0;
    const QStringList folders
        = QDir(QFile::decodeName(path))
              .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    int visited = 0;
    for (const QString& folder : folders) {
        const QByteArray name = QFile::encodeName(folder);
        // Counted before the call, so the folder the visitor stops at is included: a stop at the
        // second gives 2.
        ++visited;
        if (!visit(name.constData(), context))
            break;
    }
    return visited;
}
