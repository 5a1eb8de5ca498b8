// The resources compiled into the host library: default settings and the ten language files.

#include <QtGlobal>

void initHostResources()
{
    // Static libraries drop resource initialisers nobody refers to; these calls refer to them.
    static const bool done = [] {
        Q_INIT_RESOURCE(emulator);
        Q_INIT_RESOURCE(languages);
        return true;
    }();
    (void)done;
}
