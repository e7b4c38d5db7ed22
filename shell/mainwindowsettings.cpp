/*
 * Loads and stores the main window's settings in two layers. The shared settings table is filled
 * and written through mutableGst and read through gst, and it drives other parts such as the image
 * cache, the spell checker and the default locale. The window's own QSettings values hold
 * geometry, the last folder, the chosen pack, the font size and the two view toggles. closeEvent
 * runs the save path: it writes the window values and, of the shared table, only the four
 * View-menu keys. A close asked for during loading is put off, not refused.
 */
#include "mainwindow.h"

#include "externalqueryexecutor.h"
#include "globalsettings.h"
#include "helpers.h"
#include "imagecache.h"
#include "inputnormalizer.h"
#include "names.h"
#include "packlistcontrol.h"
#include "settingsdefaults.h"
#include "spellchecker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The folder the file dialogs start in: the stored one while it exists, else
// the Documents folder, else home (a fresh account may have no Documents).
QString existingLastPath(const QString& stored)
{
    // Stored paths may use native separators, since writeSettings saves them that way, so they are
    // turned to '/' before the existence check.
    const QString path = QDir::fromNativeSeparators(stored);
    if (!path.isEmpty() && QFileInfo::exists(path))
        return path;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo::exists(documents))
        return documents;
    return QDir::homePath();
}

} // namespace

void MainWindow::initGlobalSettings()
{
    // One window per process registers the groups; a second one only reads them again.
    if (mutableGst.groupCount() == 0)
        addDefaultSettingsGroups(mutableGst);
    mutableGst.readSettings();

    setStatusDateTime(gst[Key::behavStatusDateTime].toBool());
    InputNormalizer::s_skipFileRef = gst[Key::annexNotWatch].toBool();
    // The new default locale applies to all later number formatting in the process. When the
    // option is off nothing is reset, so any default set earlier stays.
    if (gst[Key::behavOmitGroupSeparator].toBool()) {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        QLocale::setDefault(locale);
    }
    if (gst[Key::behavAutoSpellCheck].toBool())
        g_spellChecker.startWorking();
    ImageCache* cache = ImageCache::instance();
    cache->setScaledSize(gst[Key::thumbWidth].toInt(), gst[Key::thumbHeight].toInt());
    cache->setPdfRendering(gst[Key::pdfRendering].toBool());
    cache->setPdfDpi(gst[Key::pdfDpi].toInt());
}

void MainWindow::readSettings()
{
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("windowGeometry")).toByteArray();
    // A first run, with no saved geometry, starts at 1024 by 768 instead of the toolkit's own
    // size.
    if (geometry.isEmpty())
        resize(1024, 768);
    else
        restoreGeometry(geometry);
    // Version 0 must match the saveState(0) in writeSettings, or restoreState refuses the saved
    // state.
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);

    lastPath = existingLastPath(settings.value(QStringLiteral("lastPath")).toString());
    // Setting the process's current folder also makes relative file names resolve against the last
    // used folder.
    QDir::setCurrent(lastPath);

    const int packCount = packList ? packList->realChildren.size() : 0;
    // The stored index is clamped into the pack list. With 5 packs a stored 9 becomes 4. With no
    // pack list, or an empty one, the upper bound is qMax(0, -1) = 0, so the result is 0.
    lastPackIndex = qBound(0, settings.value(QStringLiteral("lastPack"), 0).toInt(), qMax(0, packCount - 1));

    const int fontSize = settings.value(QStringLiteral("appFontSize"), -1).toInt();
    // The default of -1 marks an absent value. Sizes below 6 or above maxFontSize are ignored, and
    // the application font stays as it is.
    if (fontSize >= 6 && fontSize <= maxFontSize) {
        QFont font = QApplication::font();
        font.setPointSize(fontSize);
        QApplication::setFont(font);
    }

    // switchValue falls back to the given default for an absent value: split view off, grouped
    // tree on.
    splitViewAction->setChecked(SettingsGroup::switchValue(settings.value(QStringLiteral("splitted")), false));
    groupTreeAction->setChecked(SettingsGroup::switchValue(settings.value(QStringLiteral("grouped")), true));

    ExternalQueryExecutor::setSearchPath(
        QDir::fromNativeSeparators(settings.value(QStringLiteral("extProcPath")).toString()));
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("windowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("lastPath"), QDir::toNativeSeparators(lastPath));
    // A negative index leaves the previously stored value in place.
    if (lastPackIndex >= 0)
        settings.setValue(QStringLiteral("lastPack"), lastPackIndex);
    const int fontSize = QApplication::font().pointSize();
    // The default size is removed rather than stored, so a later change of defaultFontSize reaches
    // users who never chose a size. A size of 0 or below, which pointSize returns for a
    // pixel-sized font, writes nothing.
    if (fontSize == defaultFontSize)
        settings.remove(QStringLiteral("appFontSize"));
    else if (fontSize > 0)
        settings.setValue(QStringLiteral("appFontSize"), fontSize);
    settings.setValue(QStringLiteral("splitted"), splitViewAction->isChecked());
    settings.setValue(QStringLiteral("grouped"), groupTreeAction->isChecked());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The package being opened is asked about, and kept, once it is open.
    if (m_loading) {
        // Ignoring the event keeps the window open; the close() handed to deferredWhileLoading
        // comes back through closeEvent.
        event->ignore();
        deferredWhileLoading([this] { close(); });
        return;
    }
    // A false maybeSave refuses the close before anything is written.
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    clearClosingFile();
    writeSettings();
    // The four values the View menu's check actions change; the dialogs write the rest.
    mutableGst.writeSettings({Key::annexNotWatch, Key::behavDisplayUserData, Key::behavCopyUserData,
                              Key::behavAutoSpellCheck});
    event->accept();
}
