/*
 * Builds one default SettingsGroup for each settings page (display, annex files, packing, spatial
 * view, behaviour, tips, image views) and hands all seven to GlobalSettings in one fixed order.
 * Each group is made from its group key, and its keys get a typed default through addKey: QColor,
 * bool, int, QString or QByteArray. Where many keys share a value, defaultValue is set first and
 * the keys are chained in with <<. The order of groups has to match the order of pages in
 * SettingsDialog, which binds group i to page i.
 */
#include "settingsdefaults.h"

#include "globalsettings.h"
#include "names.h"

#include <QByteArray>
#include <QColor>

namespace {

SettingsGroup displayGroup()
{
    SettingsGroup g(Key::DisplaySettings);
    g.addKey(Key::modifiedBackColor, QColor(225, 255, 245));
    g.addKey(Key::modifiedBackColorUse, false);
    g.addKey(Key::modifiedTextColor, QColor(0, 0, 255));
    g.addKey(Key::modifiedTextColorUse, true);
    g.addKey(Key::modifiedTextBold, false);
    g.addKey(Key::modifiedTextItalic, false);
    g.addKey(Key::invalidBackColor, QColor(255, 220, 220));
    g.addKey(Key::invalidBackColorUse, true);
    g.addKey(Key::invalidTextColor, QColor(128, 0, 128));
    g.addKey(Key::invalidTextColorUse, false);
    g.addKey(Key::invalidTextBold, true);
    g.addKey(Key::invalidTextItalic, false);
    g.addKey(Key::emptyBackColor, QColor(255, 255, 220));
    g.addKey(Key::emptyBackColorUse, true);
    g.addKey(Key::emptyTextColor, QColor(0, 204, 204));
    g.addKey(Key::emptyTextColorUse, false);
    g.addKey(Key::emptyTextBold, false);
    g.addKey(Key::emptyTextItalic, true);
    // These counts fall inside the spin box ranges on the display page: 5 to 50 lines for both
    // list sizes, 0 to 2000 for the column width.
    g.addKey(Key::sizeMultiLines, 8);
    g.addKey(Key::sizeComboLines, 12);
    g.addKey(Key::sizeMaxColWidth, 400);
    return g;
}

SettingsGroup annexGroup()
{
    SettingsGroup g(Key::AnnexSettings);
    g.addKey(Key::annexMove, false);
    g.addKey(Key::annexFolder, QStringLiteral("AddFiles"));
    g.addKey(Key::annexRename, false);
    g.addKey(Key::annexTemplate, QStringLiteral("file####"));
    g.addKey(Key::annexExcept, true);
    g.addKey(Key::annexExcMask, QStringLiteral("TerritoryToGKN_*.xml;MapPlan_*.xml"));
    g.addKey(Key::annexNotWatch, false);
    return g;
}

SettingsGroup packGroup()
{
    SettingsGroup g(Key::PackSettings);
    // defaultValue is set before the << chain, so it is already in place when each of the ten keys
    // below is added without a value of its own.
    g.defaultValue = true;
    g << Key::preChecks << Key::transformXml << Key::renameXml << Key::validateXml << Key::detectValidateError
      << Key::signFiles << Key::skipExistSigFiles << Key::zipFiles << Key::deleteSigFiles << Key::stopOnError;
    // procNum and certHash, like preChecks, transformXml, validateXml, signFiles, zipFiles and
    // stopOnError, are in the dialog's skip list and have no widget on the pack page; the dialog
    // never shows or reads them.
    g.addKey(Key::procNum, 0);
    g.addKey(Key::certHash, QByteArray());
    g.addKey(Key::deleteOldXml, false);
    g.addKey(Key::moveZip, true);
    g.addKey(Key::zipFolder, QStringLiteral("сдача"));
    return g;
}

SettingsGroup spatialGroup()
{
    SettingsGroup g(Key::SpatialSettings);
    // The spatial page edits alpha as a percentage in its own box, so 64 of 255 shows as about 25
    // % and the point colour's 128 as about 50 %.
    g.addKey(Key::polygonColor, QColor(255, 0, 0, 64));
    g.addKey(Key::lineColor, QColor(255, 0, 0));
    g.addKey(Key::lineWidth, 3);
    g.addKey(Key::pointColor, QColor(0, 0, 127, 128));
    g.addKey(Key::pointRadius, 10);
    g.addKey(Key::labelSizeAdd, 3);
    g.addKey(Key::showArea, true);
    g.addKey(Key::showLength, true);
    return g;
}

SettingsGroup behaviourGroup()
{
    SettingsGroup g(Key::BehaviourSettings);
    g.addKey(Key::behavStatusDateTime, false);
    g.addKey(Key::behavDisplayUserData, true);
    g.addKey(Key::behavCopyUserData, false);
    g.addKey(Key::behavOmitGroupSeparator, false);
    g.addKey(Key::behavAutoSpellCheck, true);
    g.addKey(Key::behavStoreCurrentXPath, true);
    g.addKey(Key::behavStoreGuidRegeneration, true);
    g.addKey(Key::behavToggleRightViewOnly, true);
    return g;
}

SettingsGroup tipGroup()
{
    SettingsGroup g(Key::TipSettings);
    g.defaultValue = true;
    g << Key::tipInputControl << Key::tipCellUserValue << Key::tipCellSystemValue << Key::tipUserPath
      << Key::tipNativePath << Key::tipTargetPaths << Key::tipStatus << Key::tipUserPathSkipFirst
      << Key::tipCellRelativePath << Key::tipNativePathUseName;
    // tipStatus and tipNativePathUseName were already added by the chain above under the group
    // default true; they are named again here with false.
    g.addKey(Key::tipStatus, false);
    g.addKey(Key::tipNativePathUseName, false);
    return g;
}

SettingsGroup imageGroup()
{
    SettingsGroup g(Key::ImageSettings);
    g.addKey(Key::thumbWidth, 300);
    g.addKey(Key::thumbHeight, 300);
    g.addKey(Key::pdfRendering, true);
    g.addKey(Key::pdfDpi, 300);
    g.addKey(Key::showListInfo, true);
    g.addKey(Key::showImageInfo, true);
    g.addKey(Key::imgSelectedColor, QColor(255, 128, 128));
    g.addKey(Key::imgCurrentColor, QColor(255, 0, 0));
    return g;
}

} // namespace

void addDefaultSettingsGroups(GlobalSettings& settings)
{
    // This order must match the page list in SettingsDialog::setupForm, because the dialog writes
    // group i into page i and reads page i back into group i.
    settings << displayGroup() << annexGroup() << packGroup() << spatialGroup() << behaviourGroup() << tipGroup()
             << imageGroup();
}
