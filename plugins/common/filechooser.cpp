/*
 * The one open-file hook lives in a function-local static, built on first use; chooseOpenFile
 * calls whatever it holds at that moment, so assigning to openFileChooser() changes every later
 * call.
 */
#include "filechooser.h"

#include <QFileDialog>

OpenFileChooser& openFileChooser()
{
    static OpenFileChooser chooser
        = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
              return QFileDialog::getOpenFileName(parent, caption, folder, filter);
          };
    return chooser;
}

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return openFileChooser()(parent, caption, folder, filter);
}
