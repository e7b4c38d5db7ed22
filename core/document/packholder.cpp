#include "packholder.h"

#include "annexpaths.h"
#include "filestamp.h"
#include "formtablecontrol.h"
#include "hashingdevice.h"
#include "writebehinddevice.h"
#include "helpers.h"
#include "internalqueryexecutor.h"
#include "names.h"
#include "nativetablereader.h"
#include "nativetablewriter.h"
#include "nesttable.h"
#include "paralleltablewriter.h"
#include "qtxmltokens.h"
#include "xmlblockwriter.h"
#include "xmlfault.h"
#include "xmlscanner.h"
#include "packcontrol.h"
#include "resourcepaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTextStream>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/stat.h>

namespace {

void reportOpenError(const QString& fileName)
{
    showStatus(QStringLiteral("Ошибка открытия загружаемого файла: %1").arg(QDir::toNativeSeparators(fileName)));
}

} // namespace

PackHolder::PackHolder(PackControl* pack, QObject* parent)
    : QObject(parent)
    , packControl(pack)
{
    setObjectName(pack->name);
    tables.reserve(pack->realChildren.size());
    for (AbstractControl* child : pack->realChildren) {
        if (child->controlType() != AbstractControl::ControlType::FormTable) {
            // The slot stays so that table i keeps belonging to structure entry i.
            tables.append(nullptr);
            showStatus(QStringLiteral("Предупреждение. Элемент %1 верхнего уровня структуры пакета %2 не является "
                                      "формой-таблицей и пропущен")
                           .arg(child->name, pack->name));
            continue;
        }
        auto* control = static_cast<FormTableControl*>(child);
        auto* table = new NestTable(control, this);
        tables.append(table);
        // A dictionary's own status never shows in the document's.
        if (control->ref)
            continue;
        connect(table, &SingleTable::modifiedStatusChanged, this, &PackHolder::procChildModifiedChanged);
        connect(table, &SingleTable::emptyStatusChanged, this, &PackHolder::procChildEmptyChanged);
        connect(table, &SingleTable::validStatusChanged, this, &PackHolder::procChildValidChanged);
        connect(table, &SingleTable::emptyRowsValidStatusChanged, this, &PackHolder::procChildEmptyRowsValidChanged);
        if (control->hasInputControlType(InputControl::InputType::Guid, true))
            connect(table, &SingleTable::allGuidsRegenerated, this, [this]() { procTableGuidsRegenerated(); });
    }
    bindForeignTables();
    loadRefTables();
}

bool PackHolder::isDictionary(const SingleTable* table)
{
    return table && table->control->ref;
}

NestTable* PackHolder::realChild(int i) const
{
    return tables.value(i, nullptr);
}

NestTable* PackHolder::realChild(const QString& name) const
{
    return realChild(packControl->indexByNameReal(name));
}

void PackHolder::bindForeignTables()
{
    for (NestTable* table : qAsConst(tables)) {
        if (table && !isDictionary(table))
            table->bindForeignExternalTables();
    }
}

bool PackHolder::loadRefTables()
{
    const QString folder = concatPath(Pref::Queries, packControl->queryPath);
    bool allLoaded = true;
    // A failing dictionary does not keep the later ones empty.
    for (NestTable* table : qAsConst(tables)) {
        if (isDictionary(table) && !loadRefTable(table, folder))
            allLoaded = false;
    }
    return allLoaded;
}

bool PackHolder::loadRefTable(NestTable* table, const QString& folder)
{
    const QString name = table->control->name;
    QString textPath = locateInResource(folder, checkExt(name, QStringLiteral("txt")));
    if (textPath.isEmpty()) {
        const QString queryPath = locateInResource(folder, checkExt(name, QStringLiteral("xq")));
        if (queryPath.isEmpty()) {
            showStatus(QStringLiteral("Ошибка загрузки справочника: %1. Не найден ни текстовый файл, ни файл запроса.")
                           .arg(name));
            return false;
        }
        textPath = writableInResource(folder, checkExt(name, QStringLiteral("txt")));
        // A failed run leaves no text file that a later document would take for the dictionary.
        if (!InternalQueryExecutor::executeTextQuery(QString(), queryPath, textPath, {})) {
            showStatus(QStringLiteral("Ошибка загрузки справочника: %1. Ошибка исполнения запроса.").arg(name));
            return false;
        }
    }
    QFile file(textPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        showStatus(QStringLiteral("Ошибка чтения файла справочника: %1").arg(QDir::toNativeSeparators(textPath)));
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    loadTableFromText(table, stream, true);
    refreshLookups(table);
    return true;
}

void PackHolder::refreshLookups(NestTable* table)
{
    // The lookups were bound while the dictionary was still empty; filling them now lets
    // select keys resolve and validate from the first value read, not from the first paint.
    const auto pairs = table->keyValueHash.keys();
    for (const auto& pair : pairs)
        table->maybeClearKeyValueHash(pair.first);
    for (const auto& pair : pairs)
        table->maybeFillKeyValueHash(pair.first, pair.second);
}

bool PackHolder::loadTableFromText(NestTable* table, QTextStream& stream, bool loading)
{
    if (loading)
        table->startLoading();
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        table->appendRows(1);
        const int row = table->rowCount - 1;
        const QStringList parts = line.split(QLatin1Char('\t'));
        const int count = qMin(parts.size(), table->colCount);
        for (int col = 0; col < count; ++col) {
            if (!parts.at(col).isEmpty())
                table->setData(row, col, parts.at(col));
        }
    }
    if (loading)
        table->finishLoading();
    return true;
}

bool PackHolder::saveTableToText(NestTable* table, QTextStream& stream, bool userForm)
{
    for (int row = 0; row < table->rowCount; ++row) {
        for (int col = 0; col < table->colCount; ++col) {
            if (col > 0)
                stream << QLatin1Char('\t');
            stream << table->stringData(row, col, userForm);
        }
        stream << QLatin1Char('\n');
    }
    return true;
}

void PackHolder::clear()
{
    for (NestTable* table : qAsConst(tables)) {
        if (!table || isDictionary(table))
            continue;
        table->clear();
    }
    fileStamp = FileStamp();
    if (modified) {
        modified = false;
        emit modifiedStatusChanged(false);
        emit packHolderStatusChanged();
    }
    fileName.clear();
}

void PackHolder::setNotModified()
{
    for (NestTable* table : qAsConst(tables)) {
        if (table && !isDictionary(table))
            table->setNotModified();
    }
    if (modified) {
        modified = false;
        emit modifiedStatusChanged(false);
        emit packHolderStatusChanged();
    }
}

bool PackHolder::load(QString name)
{
    clear();
    QFile file;
    struct stat info;
    if (!openRegularFile(file, name, &info)) {
        reportOpenError(name);
        return false;
    }
    const QFileInfo fileInfo(name);
    const QString absoluteName = fileInfo.absoluteFilePath();
    // File cells are validated against the package folder while they load; the current
    // folder follows when the read has ended, and stays the shown package's meanwhile.
    fileDir = fileInfo.absolutePath();
    const PackageFolderScope readFolder(fileDir);
    const auto readEnded = qScopeGuard([this] { QDir::setCurrent(fileDir); });

    QByteArray hash;
    bool read = false;
    if (!readFileTables(file, &read, &hash)) {
        reportOpenError(name);
        return false;
    }
    if (!read)
        return false;
    fileStamp = FileStamp(info, hash);
    fileName = absoluteName;
    return true;
}

bool PackHolder::readFileTables(QFile& file, bool* read, QByteArray* hash)
{
    QStringList lines;
    {
        // The form the program writes is scanned several times faster than a stream
        // reader reads it. The bytes are stamped as they are read: the file is read once.
        HashingDevice bytes(&file);
        bytes.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        XmlScanner scanned(&bytes);
        if (readTables(scanned, &lines)) {
            for (const QString& line : qAsConst(lines))
                showStatus(line);
            *read = true;
            const bool drained = bytes.drain();
            *hash = bytes.result();
            return drained;
        }
    }
    // A file in any other form, or with a fault, is read again from its start by Qt's
    // reader, whose rules and messages hold for every file.
    clear();
    lines.clear();
    if (!file.seek(0))
        return false;
    HashingDevice bytes(&file);
    bytes.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QXmlStreamReader reader(&bytes);
    QtXmlTokens tokens(reader);
    *read = readTables(tokens, &lines);
    for (const QString& line : qAsConst(lines))
        showStatus(line);
    if (!*read)
        showStatus(QStringLiteral("Ошибка загрузки. Нарушена структура XML-файла: ") + xmlFaultText(reader, file));
    if (!bytes.drain())
        return false;
    *hash = bytes.result();
    return true;
}

bool PackHolder::readTables(XmlTokens& tokens, QStringList* lines)
{
    NativeTableReader tableReader(tokens);
    tableReader.setPulse([this] { emit stillLoading(); });
    while (!tokens.atEnd()) {
        if (tokens.readNext() != XmlTokens::Token::StartElement || tokens.tag() != XmlTokens::Tag::FormTable)
            continue;
        const QString tableName = tokens.nameAttribute().toString();
        NestTable* table = realChild(tableName);
        if (!table || isDictionary(table)) {
            tokens.skipCurrentElement();
            tableReader.warn(
                QStringLiteral("Предупреждение. Загружаемая форма-таблица с именем %1 не найдена в структуре пакета")
                    .arg(tableName));
            continue;
        }
        tableReader.readTable(table, true, -1);
    }
    *lines = tableReader.warnings();
    const QString dropped = tableReader.droppedCellsWarning();
    if (!dropped.isEmpty())
        lines->append(dropped);
    return !tokens.hasError();
}

bool PackHolder::changedOnDisk() const
{
    // A file gone since holds nobody's work: writing it again overwrites nothing.
    if (fileName.isEmpty() || fileStamp.isNull() || !QFileInfo::exists(fileName))
        return false;
    return !fileStamp.matches(fileName);
}

bool PackHolder::save(QString name)
{
    const QString path = name.isEmpty() ? fileName : name;
    const QString shownPath = QDir::toNativeSeparators(path);
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        showStatus(QStringLiteral("Ошибка открытия файла для записи: %1").arg(shownPath));
        return false;
    }
    // The bytes are stamped as they are written: the file is not read back. For a large
    // package, hashing and writing go on beside the forming of the next block, and the
    // rows are formed on several threads; a smaller one is done on this thread alone.
    const bool helped = ParallelTableWriter::holdCells(tables, ParallelTableWriter::helpedCells);
    WriteBehindDevice bytes(&file, helped ? 4 : 0);
    bytes.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The many small tokens reach the hash and the file in large blocks; smaller ones on
    // this thread alone, where fresh memory costs more than a write call.
    XmlBlockWriter writer(&bytes, 4, helped ? XmlBlockWriter::defaultBlockSize : XmlBlockWriter::heapBlockSize);
    // Pieces formed on those threads go on in their own bytes: a first save then needs
    // little memory beyond them, and every fresh page it touches costs a fault.
    writer.setBlockTaker([&bytes](QByteArray&& block) { return bytes.writeBlock(std::move(block)); });
    const ParallelTableWriter tableWriter(helped ? ParallelTableWriter::idealFormers() : 0);
    writer.writeStartDocument();
    writer.writeStartElement(TagName::PackTag);
    writer.writeAttribute(AttrName::NameAttr, objectName());
    if (!packControl->xmlNamespace.isEmpty())
        writer.writeDefaultNamespace(packControl->xmlNamespace);
    bool written = true;
    for (NestTable* table : qAsConst(tables)) {
        if (table && !isDictionary(table) && !tableWriter.writeTable(writer, table)) {
            written = false;
            break;
        }
    }
    // No end-of-document call: the file ends at the root's closing tag.
    writer.writeEndElement();
    const bool flushed = writer.flush();
    // The file is this thread's again only once every block is through.
    if (!bytes.finish() || !written || !flushed)
        file.cancelWriting();
    // The time of the last write is the one the file keeps when it takes the old one's place.
    struct stat onDisk;
    const bool stated = file.flush() && ::fstat(file.handle(), &onDisk) == 0;
    if (!commitWhole(file)) {
        showStatus(QStringLiteral("Ошибка записи файла: %1").arg(shownPath));
        return false;
    }

    setNotModified();
    fileStamp = stated ? FileStamp(onDisk, bytes.result()) : FileStamp();
    const QFileInfo info(path);
    const QString absoluteName = info.absoluteFilePath();
    if (absoluteName != fileName) {
        const QString oldDir = fileDir;
        fileName = absoluteName;
        fileDir = info.absolutePath();
        QDir::setCurrent(fileDir);
        // Relative file references now resolve against another folder.
        if (fileDir != oldDir)
            revalidateFileRefs();
    }
    return true;
}

bool PackHolder::import(QString importData, NestTable* curTable, int curRow)
{
    QXmlStreamReader reader(importData);
    QtXmlTokens tokens(reader);
    NativeTableReader tableReader(tokens);
    while (!tokens.atEnd()) {
        if (tokens.readNext() != XmlTokens::Token::StartElement)
            continue;
        const XmlTokens::Tag element = tokens.tag();
        if (element == XmlTokens::Tag::FormTable) {
            const QString tableName = tokens.nameAttribute().toString();
            NestTable* table = realChild(tableName);
            if (!table || isDictionary(table)) {
                tokens.skipCurrentElement();
                tableReader.warn(QStringLiteral(
                    "Предупреждение. Импортируемая форма-таблица с именем %1 не найдена в структуре пакета")
                                     .arg(tableName));
                continue;
            }
            // The current row is a row of the current table, not of any other.
            tableReader.readTable(table, false, table == curTable ? curRow : -1);
        } else if (element == XmlTokens::Tag::Row || element == XmlTokens::Tag::Cell) {
            if (!curTable)
                continue;
            if (isDictionary(curTable)) {
                tableReader.warn(QStringLiteral(
                    "Предупреждение. Импортируемая форма-таблица с именем %1 не найдена в структуре пакета")
                                     .arg(curTable->control->name));
                curTable = nullptr;
                continue;
            }
            tableReader.readTable(curTable, false, curRow);
        }
    }
    for (const QString& line : tableReader.warnings())
        showStatus(line);
    if (reader.hasError()) {
        showStatus(QStringLiteral("Ошибка импорта. Нарушена структура XML-данных"));
        return false;
    }
    return true;
}

bool PackHolder::loadTableFromXml(NestTable* table, QXmlStreamReader& reader, bool loading, int row)
{
    QtXmlTokens tokens(reader);
    NativeTableReader tableReader(tokens);
    const bool read = tableReader.readTable(table, loading, row);
    for (const QString& line : tableReader.warnings())
        showStatus(line);
    return read;
}

bool PackHolder::saveTableToXml(NestTable* table, QXmlStreamWriter& writer, bool userForm)
{
    return NativeTableWriter::writeTable(writer, table, userForm);
}

int PackHolder::findRowForUpdate(NestTable* table, const QString& key)
{
    return NativeTableReader::selectRowByKey(table, key);
}

void PackHolder::getIndexesByInputType(
    QList<MyIndex>& list, InputControl::InputType type, bool withNull, bool includeDictionaries) const
{
    for (NestTable* table : tables) {
        if (table && (includeDictionaries || !isDictionary(table)))
            table->getIndexesByInputType(list, type, withNull);
    }
}

bool PackHolder::hasNotRegeneratedGuids() const
{
    for (NestTable* table : tables) {
        if (table && !isDictionary(table) && table->hasNotRegeneratedGuids())
            return true;
    }
    return false;
}

NestTable* PackHolder::findIf(bool (*pred)(NestTable*)) const
{
    for (NestTable* table : tables) {
        if (!table || isDictionary(table) || !pred(table))
            continue;
        NestTable* deeper = table->findIf(pred);
        return deeper && !isDictionary(deeper) ? deeper : table;
    }
    return nullptr;
}

void PackHolder::findIf(QList<NestTable*>& list, bool (*pred)(NestTable*)) const
{
    const int start = list.size();
    for (NestTable* table : tables) {
        if (!table || isDictionary(table))
            continue;
        if (pred(table))
            list.append(table);
        table->findIf(list, pred);
    }
    for (int i = list.size() - 1; i >= start; --i) {
        if (isDictionary(list.at(i)))
            list.removeAt(i);
    }
}

void PackHolder::revalidateFileRefs()
{
    QList<MyIndex> list;
    getIndexesByInputType(list, InputControl::InputType::FileRef, false, false);
    for (const MyIndex& index : qAsConst(list))
        index.table->revalidateData(index.row, index.col);
}

void PackHolder::regenerateGuids()
{
    QList<MyIndex> list;
    getIndexesByInputType(list, InputControl::InputType::Guid, true, false);
    for (const MyIndex& index : qAsConst(list)) {
        if (index.table->regeneratedGuidCells.contains(index.row * index.table->colCount + index.col))
            continue;
        index.table->setData(index.row, index.col, QUuid::createUuid());
    }
}

void PackHolder::procTableGuidsRegenerated()
{
    if (!hasNotRegeneratedGuids())
        emit allGuidsRegenerated();
}

bool PackHolder::allDataTables(bool SingleTable::*flag) const
{
    for (NestTable* table : tables) {
        if (table && !isDictionary(table) && !(table->*flag))
            return false;
    }
    return true;
}

void PackHolder::changeFlag(bool& flag, bool value, void (PackHolder::*signal)(bool))
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*signal)(value);
    emit packHolderStatusChanged();
}

void PackHolder::setModified(bool value)
{
    changeFlag(modified, value, &PackHolder::modifiedStatusChanged);
}

void PackHolder::setEmpty(bool value)
{
    changeFlag(empty, value, &PackHolder::emptyStatusChanged);
}

void PackHolder::setValid(bool value)
{
    changeFlag(valid, value, &PackHolder::validStatusChanged);
}

void PackHolder::setEmptyRowsValid(bool value)
{
    changeFlag(emptyRowsValid, value, &PackHolder::emptyRowsValidStatusChanged);
}

void PackHolder::procChildModifiedChanged(bool childModified)
{
    // Only clear and save make the document unmodified again.
    if (childModified)
        setModified(true);
}

void PackHolder::procChildEmptyChanged(bool childEmpty)
{
    if (!childEmpty)
        setEmpty(false);
    else if (!empty && allDataTables(&SingleTable::empty))
        setEmpty(true);
}

void PackHolder::procChildValidChanged(bool childValid)
{
    if (!childValid)
        setValid(false);
    else if (!valid && allDataTables(&SingleTable::valid))
        setValid(true);
}

void PackHolder::procChildEmptyRowsValidChanged(bool childValid)
{
    if (!childValid)
        setEmptyRowsValid(false);
    else if (!emptyRowsValid && allDataTables(&SingleTable::emptyRowsValid))
        setEmptyRowsValid(true);
}
