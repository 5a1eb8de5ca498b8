#include "formheader.h"

FormHeader::FormHeader()
{
    usableWidth = 480;
    usableHeight = 40;
}

void FormHeader::printForm(DisplayAdapter* adapter)
{
    DisplayAdapter::PositionOffset origin{0, 0};
    adapter->getPositionOffset(origin);
    setColor(adapter, COLOR_BAR);
    adapter->filledRectangle(origin.x, origin.y, usableWidth, usableHeight);
    setColor(adapter, COLOR_BAR_TEXT);
    adapter->string(origin.x + 8, origin.y + 8, "ORVA", Font::getFont(1));
}
