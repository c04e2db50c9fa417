// The values of the IDE's settings and their defaults (see settingsvalues.h).
#include "settingsvalues.h"

// The defaults as RGB triples: Qt 6's lighter() and darker() round some of
// these one unit away from the values the settings have always had.
void SettingsValues::setDefaults()
{
    operationTextColor = QColor(127, 0, 0);
    varTextColor = QColor(0, 0, 0);
    autocommentTextColor = QColor(0, 0, 0);
    commentTextColor = QColor(0, 0, 0);
    intConstTextColor = QColor(0, 0, 255);
    floatConstTextColor = QColor(128, 0, 128);
    textConstTextColor = QColor(0, 160, 0);
    operationFrameColor = QColor(0, 0, 0);
    arrayFrameColor = QColor(176, 176, 181);
    blockFrameColor = QColor(160, 160, 164);
    emptyBackgroundColor = QColor(232, 232, 238);
    fantomColor = QColor(212, 212, 212);
    cursorColor = QColor(255, 255, 28);
    editColor = QColor(255, 230, 230);
    selectionColor = QColor(0, 255, 255);
    breakpointColor = QColor(255, 127, 127);
    breakpointCursorColor = QColor(255, 128, 0);
    arrowStopColor = QColor(255, 0, 0);
    storedPositionColor = QColor(0, 255, 0);
    MRU_max_length = 10;
    float_precission = 7;
    float_style = 1;
    leftIndent = 10;
    RightMargin = 1000;
    InterLine = 2;
    HorSpace = 7;
    ParsPeriod = true;
    scaleFactor = QTransform();
    CharSet = QStringLiteral("Windows-1251");
}
