#pragma once

#include <QSet>
#include <QString>

class QWidget;
class SettingsGroup;

// Moves a settings group into the child widgets of a dialog and back. The
// widget of a key is the descendant named after the key plus a suffix chosen
// by the value's type: "Box" (bool), "Combo" or "Spin" (int), "Edit" (text or
// colour) and "AlphaSpin" (a colour's opacity in percent).
class SettingsWidget
{
public:
    static void readWidget(SettingsGroup& group, QWidget* widget, const QSet<QString>& skip);
    static void writeWidget(const SettingsGroup& group, QWidget* widget, const QSet<QString>& skip);
};
