// The main screen's tile painters. Each draws one tile's content into the tile's viewport, over
// the background the page has drawn.

#include "forms/formmainpage.h"

// STAND-IN (main screen tiles): the FormMainPage tile painters draw nothing over the tile background;
// printTrim marks the trims tile as shown
void FormMainPage::printTimer(DisplayAdapter*, const Timer&, bool)
{
}

void FormMainPage::printTelemetry(DisplayAdapter*, const Telemetry&, const Telemetry&, int, bool)
{
}

void FormMainPage::printFlightMode(DisplayAdapter*, bool)
{
}

void FormMainPage::printAntenna(DisplayAdapter*, bool, bool)
{
}

void FormMainPage::printRxVoltage(DisplayAdapter*, bool)
{
}

void FormMainPage::printUsername(DisplayAdapter*, bool)
{
}

void FormMainPage::printDebug(DisplayAdapter*, bool)
{
}

void FormMainPage::printVDBox(DisplayAdapter*, bool)
{
}

// The trim keys then leave the trims to this tile instead of opening the pop-up.
void FormMainPage::printTrim(DisplayAdapter*, bool)
{
    pageFlags |= PAGE_TRIMS_SHOWN;
}

void FormMainPage::printTxVoltage(DisplayAdapter*, bool)
{
}

void FormMainPage::printModelTime(DisplayAdapter*, bool)
{
}

void FormMainPage::printModelImage(DisplayAdapter*, bool)
{
}

void FormMainPage::printAntenna900(DisplayAdapter*, bool)
{
}

void FormMainPage::printVKMTelemetry(DisplayAdapter*, uint8_t, bool)
{
}
