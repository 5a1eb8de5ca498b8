// The resources compiled into the host library: default settings, the ten language files and the
// help pages.

#include <QtGlobal>

void initHostResources()
{
    // Static libraries drop resource initialisers nobody refers to; these calls refer to them.
    static const bool done = [] {
        Q_INIT_RESOURCE(emulator);
        Q_INIT_RESOURCE(languages);
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)done;
}
