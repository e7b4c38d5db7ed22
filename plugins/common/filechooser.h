#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks for an existing file to read. Every plug-in dialog asks through this one hook, so a
// caller can answer without a window; by default it shows the platform's open-file dialog.
// Returns the chosen path, or an empty string when the user cancels.
using OpenFileChooser
    = std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>;

OpenFileChooser& openFileChooser();
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
