#include "forms/txhelp.h"

#include "runtime/standinlog.h"

void TxHelp::RunHelp(uint8_t page)
{
    StandInLog::record("TxHelp::RunHelp", page);
}
