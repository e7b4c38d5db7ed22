#pragma once

// The settings groups that the views read, with the program's defaults, for
// tests that run without the application shell that normally registers them.

#include "globalsettings.h"
#include "names.h"
#include "settingsgroup.h"

#include <QColor>
#include <QList>

namespace ViewSettings {

inline QList<SettingsGroup> defaults()
{
    SettingsGroup display(Key::DisplaySettings);
    display.addKey(Key::modifiedBackColor, QColor(225, 255, 245));
    display.addKey(Key::modifiedBackColorUse, false);
    display.addKey(Key::modifiedTextColor, QColor(0, 0, 255));
    display.addKey(Key::modifiedTextColorUse, true);
    display.addKey(Key::modifiedTextBold, false);
    display.addKey(Key::modifiedTextItalic, false);
    display.addKey(Key::invalidBackColor, QColor(255, 220, 220));
    display.addKey(Key::invalidBackColorUse, true);
    display.addKey(Key::invalidTextColor, QColor(128, 0, 128));
    display.addKey(Key::invalidTextColorUse, false);
    display.addKey(Key::invalidTextBold, true);
    display.addKey(Key::invalidTextItalic, false);
    display.addKey(Key::emptyBackColor, QColor(255, 255, 220));
    display.addKey(Key::emptyBackColorUse, true);
    display.addKey(Key::emptyTextColor, QColor(0, 204, 204));
    display.addKey(Key::emptyTextColorUse, false);
    display.addKey(Key::emptyTextBold, false);
    display.addKey(Key::emptyTextItalic, true);
    display.addKey(Key::sizeMultiLines, 8);
    display.addKey(Key::sizeComboLines, 12);
    display.addKey(Key::sizeMaxColWidth, 400);

    SettingsGroup behaviour(Key::BehaviourSettings);
    behaviour.addKey(Key::behavStatusDateTime, false);
    behaviour.addKey(Key::behavDisplayUserData, true);
    behaviour.addKey(Key::behavCopyUserData, false);
    behaviour.addKey(Key::behavOmitGroupSeparator, false);

    SettingsGroup tips(Key::TipSettings);
    tips.defaultValue = true;
    tips << Key::tipInputControl << Key::tipCellUserValue << Key::tipCellSystemValue << Key::tipUserPath
         << Key::tipNativePath << Key::tipTargetPaths;
    tips.addKey(Key::tipStatus, false);
    tips.addKey(Key::tipUserPathSkipFirst, true);
    tips.addKey(Key::tipCellRelativePath, true);
    tips.addKey(Key::tipNativePathUseName, false);
    return { display, behaviour, tips };
}

// Registers the groups on first use and puts every value back to its default
// afterwards, so each test function starts from the defaults.
inline void reset()
{
    const QList<SettingsGroup> groups = defaults();
    for (const SettingsGroup& g : groups) {
        if (!mutableGst.groupIndexes.contains(g.name))
            mutableGst.addGroup(g);
        else
            mutableGst.group(g.name).values = g.values;
    }
}

} // namespace ViewSettings
