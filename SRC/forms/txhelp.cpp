#include "txhelp.h"

#include "standinlog.h"

void TxHelp::RunHelp(uint8_t page)
{
    StandInLog::record("TxHelp::RunHelp", page);
}
