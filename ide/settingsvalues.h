/*
 * settingsvalues.h - SettingsValues, the values of the IDE's settings
 * (view colours, layout distances, zoom, number format, recent programs,
 * character set) as a plain copyable record with the defaults, so that the
 * settings dialog can show the defaults without touching the settings in
 * force.  Settings (settings.h) adds the file "QvWUNini.set".
 */
#ifndef QV_IDE_SETTINGSVALUES_H
#define QV_IDE_SETTINGSVALUES_H

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTransform>

struct SettingsValues
{
    QColor operationTextColor;
    QColor varTextColor;
    QColor autocommentTextColor;
    QColor commentTextColor;
    QColor intConstTextColor;
    QColor floatConstTextColor;
    QColor textConstTextColor;
    QColor operationFrameColor;
    QColor arrayFrameColor;
    QColor blockFrameColor;
    QColor emptyBackgroundColor;
    QColor fantomColor;
    QColor cursorColor;
    QColor editColor;
    QColor selectionColor;
    QColor breakpointColor;
    QColor breakpointCursorColor;
    QColor arrowStopColor;
    QColor storedPositionColor;
    QStringList MRUlist;
    unsigned int MRU_max_length = 0;
    unsigned int float_precission = 0;
    int float_style = 0;
    unsigned int leftIndent = 0;
    unsigned int RightMargin = 0;
    int InterLine = 0;
    unsigned int HorSpace = 0;
    bool ParsPeriod = false;
    QTransform scaleFactor;
    QString CharSet;

    /* Every field its default, except MRUlist; writes nothing. */
    void setDefaults();
};

#endif
