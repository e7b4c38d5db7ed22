/*
 * Holds the fixed texts the program matches and writes: input kind names, element and attribute
 * names of its XML files, folder prefixes, and settings groups with their keys. Each is a QString
 * built from QStringLiteral, so making one copies no text at run time. Identifiers can be renamed
 * freely. The texts cannot change, since they are what other code compares against or writes;
 * NativeTableWriter, for one, writes the tag texts and the Name text.
 */
#pragma once

// The file and settings vocabulary. Inline variables: every unit that includes this
// header carries the same guarded initialisers, so the names are usable from any
// static initialiser whatever the unit order.

#include <QString>

namespace InputName {
// Input kind names are single words with no spaces or separators, and the sc prefix of each
// identifier is not part of its text.
inline const QString scText = QStringLiteral("Text");
inline const QString scNumber = QStringLiteral("Number");
inline const QString scInteger = QStringLiteral("Integer");
inline const QString scFloat = QStringLiteral("Float");
inline const QString scDate = QStringLiteral("Date");
// This is the only all-capitals text in this group; QString's operator== tells case apart, so
// "Guid" would not compare equal to it.
inline const QString scGuid = QStringLiteral("GUID");
inline const QString scSelect = QStringLiteral("Select");
inline const QString scFileRef = QStringLiteral("FileRef");
inline const QString scMultiText = QStringLiteral("MultiText");
inline const QString scXQuery = QStringLiteral("XQuery");
} // namespace InputName

namespace TagName {
// Element names. NativeTableWriter writes FormTableTag with Row elements inside it and Cell
// elements inside each Row. Changing one of these texts changes that written grammar, and files
// already written with the old text would no longer match it.
inline const QString PackTag = QStringLiteral("Pack");
// Its text differs from PackTag's only by a final s, so a prefix match on Pack finds both.
inline const QString PackListTag = QStringLiteral("Packs");
inline const QString FormTableTag = QStringLiteral("FormTable");
inline const QString GroupTag = QStringLiteral("Group");
inline const QString InputTag = QStringLiteral("Input");
inline const QString RowTag = QStringLiteral("Row");
inline const QString CellTag = QStringLiteral("Cell");
} // namespace TagName

namespace AttrName {
// Attribute names. NameAttr is the only one NativeTableWriter puts on elements: on every
// FormTable, and on each Cell whose column has a non-empty name.
inline const QString NameAttr = QStringLiteral("Name");
inline const QString TipAttr = QStringLiteral("Tip");
inline const QString LabelAttr = QStringLiteral("Label");
inline const QString HeaderAttr = QStringLiteral("Header");
inline const QString XPathAttr = QStringLiteral("XPath");
inline const QString RegExpAttr = QStringLiteral("RegExp");
inline const QString SourceAttr = QStringLiteral("Source");
inline const QString MinAttr = QStringLiteral("Min");
inline const QString MaxAttr = QStringLiteral("Max");
inline const QString TypeAttr = QStringLiteral("Type");
inline const QString DecimalsAttr = QStringLiteral("Decimals");
inline const QString RefAttr = QStringLiteral("Ref");
// TabLabelParentColumnAttr's text ends with this one's, so a suffix or substring search for
// ParentColumn also matches it.
inline const QString ParentColumnAttr = QStringLiteral("ParentColumn");
inline const QString TabLabelParentColumnAttr = QStringLiteral("TabLabelParentColumn");
inline const QString OnlyOneAttr = QStringLiteral("OnlyOne");
inline const QString DefaultViewAttr = QStringLiteral("DefaultView");
inline const QString ForeignFormTableAttr = QStringLiteral("ForeignFormTable");
inline const QString ForeignKeyColumnAttr = QStringLiteral("ForeignKeyColumn");
inline const QString ForeignDisplayColumnAttr = QStringLiteral("ForeignDisplayColumn");
inline const QString RequiredAttr = QStringLiteral("Required");
inline const QString ExclusiveAttr = QStringLiteral("Exclusive");
inline const QString AllowEmptyRowsAttr = QStringLiteral("AllowEmptyRows");
inline const QString QueryPathAttr = QStringLiteral("QueryPath");
inline const QString FormTablePathAttr = QStringLiteral("FormTablePath");
inline const QString SchemaPathAttr = QStringLiteral("SchemaPath");
inline const QString NamespaceAttr = QStringLiteral("Namespace");
inline const QString SchemaAttr = QStringLiteral("Schema");
inline const QString SufAttr = QStringLiteral("Suf");
inline const QString PrefAttr = QStringLiteral("Pref");
inline const QString ExtAttr = QStringLiteral("Ext");
inline const QString EncodingAttr = QStringLiteral("Encoding");
inline const QString TransformQueryAttr = QStringLiteral("TransformQuery");
inline const QString LoadQueryAttr = QStringLiteral("LoadQuery");
inline const QString NameQueryAttr = QStringLiteral("NameQuery");
inline const QString MatchQueryAttr = QStringLiteral("MatchQuery");
inline const QString UseUrlAttr = QStringLiteral("UseUrl");
inline const QString SpatialAttr = QStringLiteral("Spatial");
inline const QString AlwaysClosedAttr = QStringLiteral("AlwaysClosed");
inline const QString NColAttr = QStringLiteral("NCol");
inline const QString XColAttr = QStringLiteral("XCol");
inline const QString YColAttr = QStringLiteral("YCol");
inline const QString RColAttr = QStringLiteral("RCol");
inline const QString SpellCheckAttr = QStringLiteral("SpellCheck");
inline const QString ActualAttr = QStringLiteral("Actual");
inline const QString ExtendedAttr = QStringLiteral("Extended");
inline const QString ExternalFormTableAttr = QStringLiteral("ExternalFormTable");
inline const QString ExternalColumnAttr = QStringLiteral("ExternalColumn");
inline const QString FilterColumnAttr = QStringLiteral("FilterColumn");
inline const QString UpdateAttr = QStringLiteral("Update");
} // namespace AttrName

namespace Pref {
// Folder prefixes. Two identifiers differ in case from their texts (Packstructs against
// PackStructs, Formtables against FormTables). Only the texts reach anything outside the code, so
// the identifiers' spelling is harmless, but the texts must stay as they are.
inline const QString Packstructs = QStringLiteral("PackStructs");
inline const QString Formtables = QStringLiteral("FormTables");
inline const QString Queries = QStringLiteral("Queries");
inline const QString Settings = QStringLiteral("Settings");
inline const QString Schemas = QStringLiteral("Schemas");
} // namespace Pref

namespace Key {
// Settings come in groups: a capitalised name ending in Settings, then the keys listed under it,
// each with a lower-case first letter. In this namespace every text equals its identifier, so a
// key found in a settings file leads straight to its constant.
inline const QString DisplaySettings = QStringLiteral("DisplaySettings");
// Each of this group's six colour keys has a companion whose text adds Use, for the modified,
// invalid and empty states alike; the bold and italic keys of each state have none.
inline const QString modifiedBackColor = QStringLiteral("modifiedBackColor");
inline const QString modifiedBackColorUse = QStringLiteral("modifiedBackColorUse");
inline const QString modifiedTextColor = QStringLiteral("modifiedTextColor");
inline const QString modifiedTextColorUse = QStringLiteral("modifiedTextColorUse");
inline const QString modifiedTextBold = QStringLiteral("modifiedTextBold");
inline const QString modifiedTextItalic = QStringLiteral("modifiedTextItalic");
inline const QString invalidBackColor = QStringLiteral("invalidBackColor");
inline const QString invalidBackColorUse = QStringLiteral("invalidBackColorUse");
inline const QString invalidTextColor = QStringLiteral("invalidTextColor");
inline const QString invalidTextColorUse = QStringLiteral("invalidTextColorUse");
inline const QString invalidTextBold = QStringLiteral("invalidTextBold");
inline const QString invalidTextItalic = QStringLiteral("invalidTextItalic");
inline const QString emptyBackColor = QStringLiteral("emptyBackColor");
inline const QString emptyBackColorUse = QStringLiteral("emptyBackColorUse");
inline const QString emptyTextColor = QStringLiteral("emptyTextColor");
inline const QString emptyTextColorUse = QStringLiteral("emptyTextColorUse");
inline const QString emptyTextBold = QStringLiteral("emptyTextBold");
inline const QString emptyTextItalic = QStringLiteral("emptyTextItalic");
// The three size keys, unlike the state keys above, name no state and carry no Use companion.
inline const QString sizeMultiLines = QStringLiteral("sizeMultiLines");
inline const QString sizeComboLines = QStringLiteral("sizeComboLines");
inline const QString sizeMaxColWidth = QStringLiteral("sizeMaxColWidth");

inline const QString AnnexSettings = QStringLiteral("AnnexSettings");
// Every key of this group begins with annex; the behaviour and tip groups below likewise begin
// each key with behav and tip.
inline const QString annexMove = QStringLiteral("annexMove");
inline const QString annexFolder = QStringLiteral("annexFolder");
inline const QString annexRename = QStringLiteral("annexRename");
inline const QString annexTemplate = QStringLiteral("annexTemplate");
inline const QString annexExcept = QStringLiteral("annexExcept");
inline const QString annexExcMask = QStringLiteral("annexExcMask");
inline const QString annexNotWatch = QStringLiteral("annexNotWatch");

inline const QString PackSettings = QStringLiteral("PackSettings");
// Unlike the annex, behaviour and tip groups, these keys share no prefix, so nothing in a key's
// text names its group.
inline const QString preChecks = QStringLiteral("preChecks");
inline const QString transformXml = QStringLiteral("transformXml");
inline const QString renameXml = QStringLiteral("renameXml");
inline const QString validateXml = QStringLiteral("validateXml");
inline const QString detectValidateError = QStringLiteral("detectValidateError");
inline const QString signFiles = QStringLiteral("signFiles");
inline const QString skipExistSigFiles = QStringLiteral("skipExistSigFiles");
inline const QString zipFiles = QStringLiteral("zipFiles");
inline const QString deleteSigFiles = QStringLiteral("deleteSigFiles");
inline const QString stopOnError = QStringLiteral("stopOnError");
inline const QString certHash = QStringLiteral("certHash");
inline const QString procNum = QStringLiteral("procNum");
inline const QString deleteOldXml = QStringLiteral("deleteOldXml");
inline const QString moveZip = QStringLiteral("moveZip");
inline const QString zipFolder = QStringLiteral("zipFolder");

inline const QString SpatialSettings = QStringLiteral("SpatialSettings");
// The spatial colours, unlike the display colours, have no Use companion keys, and a width and a
// radius key sit beside them.
inline const QString polygonColor = QStringLiteral("polygonColor");
inline const QString lineColor = QStringLiteral("lineColor");
inline const QString lineWidth = QStringLiteral("lineWidth");
inline const QString pointColor = QStringLiteral("pointColor");
inline const QString pointRadius = QStringLiteral("pointRadius");
inline const QString labelSizeAdd = QStringLiteral("labelSizeAdd");
inline const QString showArea = QStringLiteral("showArea");
inline const QString showLength = QStringLiteral("showLength");

inline const QString BehaviourSettings = QStringLiteral("BehaviourSettings");
inline const QString behavStatusDateTime = QStringLiteral("behavStatusDateTime");
inline const QString behavDisplayUserData = QStringLiteral("behavDisplayUserData");
inline const QString behavCopyUserData = QStringLiteral("behavCopyUserData");
inline const QString behavOmitGroupSeparator = QStringLiteral("behavOmitGroupSeparator");
inline const QString behavAutoSpellCheck = QStringLiteral("behavAutoSpellCheck");
inline const QString behavStoreCurrentXPath = QStringLiteral("behavStoreCurrentXPath");
inline const QString behavStoreGuidRegeneration = QStringLiteral("behavStoreGuidRegeneration");
inline const QString behavToggleRightViewOnly = QStringLiteral("behavToggleRightViewOnly");

inline const QString TipSettings = QStringLiteral("TipSettings");
inline const QString tipInputControl = QStringLiteral("tipInputControl");
inline const QString tipCellUserValue = QStringLiteral("tipCellUserValue");
inline const QString tipCellSystemValue = QStringLiteral("tipCellSystemValue");
inline const QString tipUserPath = QStringLiteral("tipUserPath");
inline const QString tipNativePath = QStringLiteral("tipNativePath");
inline const QString tipTargetPaths = QStringLiteral("tipTargetPaths");
inline const QString tipStatus = QStringLiteral("tipStatus");
// Some tip keys extend another's text: tipUserPathSkipFirst begins with tipUserPath, and
// tipNativePathUseName with tipNativePath, so a prefix search for the shorter key finds both.
inline const QString tipUserPathSkipFirst = QStringLiteral("tipUserPathSkipFirst");
inline const QString tipCellRelativePath = QStringLiteral("tipCellRelativePath");
inline const QString tipNativePathUseName = QStringLiteral("tipNativePathUseName");

inline const QString ImageSettings = QStringLiteral("ImageSettings");
// Only the two selection colours of this group carry the img prefix; the thumbnail, pdf and info
// keys begin with their own words.
inline const QString thumbWidth = QStringLiteral("thumbWidth");
inline const QString thumbHeight = QStringLiteral("thumbHeight");
inline const QString pdfRendering = QStringLiteral("pdfRendering");
inline const QString pdfDpi = QStringLiteral("pdfDpi");
inline const QString showListInfo = QStringLiteral("showListInfo");
inline const QString showImageInfo = QStringLiteral("showImageInfo");
inline const QString imgSelectedColor = QStringLiteral("imgSelectedColor");
inline const QString imgCurrentColor = QStringLiteral("imgCurrentColor");
} // namespace Key
