// Validation of the target file against its schema, and the way back from a
// position in that file to the cell the user filled.
#include "packtransformer.h"

#include "abstractcontrol.h"
#include "eventpump.h"
#include "formtablecontrol.h"
#include "helpers.h"
#include "messagehandler.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packholder.h"
#include "resourcepaths.h"
#include "xpathutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QUrl>
#include <QXmlSchema>
#include <QXmlSchemaValidator>
#include <QXmlStreamReader>

#include <utility>

#include <unistd.h>

namespace {

QString plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

PackTransformer::ValidationHook& validationHook()
{
    static PackTransformer::ValidationHook hook;
    return hook;
}

// What a validation found, handed from the worker thread back to the window's.
struct SchemaCheck
{
    enum Outcome { SchemaUnreadable, SchemaInvalid, TargetUnreadable, Valid, Invalid };
    Outcome outcome = SchemaUnreadable;
    int line = -1;
    int column = -1;
    QString description; // HTML, as the validator words it
};

// Runs on a worker thread: the schema, its validator and their message handler
// are made here, as XmlPatterns objects may be used only on the thread that made them.
SchemaCheck checkAgainstSchema(const QString& schemaFileName, int targetFd)
{
    // Taken over at once, so that it is closed on every road.
    QFile targetFile;
    const bool targetOpen = targetFd >= 0
        && targetFile.open(targetFd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle);
    if (targetFd >= 0 && !targetOpen)
        ::close(targetFd);
    SchemaCheck check;
    MessageHandler handler;
    QXmlSchema schema;
    schema.setMessageHandler(&handler);

    QFile schemaFile(schemaFileName);
    if (schemaFileName.isEmpty() || !schemaFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return check;
    // Included and imported schemas are found relative to this one.
    if (!schema.load(&schemaFile, QUrl::fromLocalFile(QFileInfo(schemaFileName).absoluteFilePath()))
        || !schema.isValid()) {
        check.outcome = SchemaCheck::SchemaInvalid;
        return check;
    }
    schemaFile.close();

    if (!targetOpen) {
        check.outcome = SchemaCheck::TargetUnreadable;
        return check;
    }
    QXmlSchemaValidator validator(schema);
    validator.setMessageHandler(&handler);
    if (validator.validate(&targetFile)) {
        check.outcome = SchemaCheck::Valid;
        return check;
    }
    check.outcome = SchemaCheck::Invalid;
    check.line = static_cast<int>(handler.sourceLocation.line());
    check.column = static_cast<int>(handler.sourceLocation.column());
    check.description = handler.description;
    return check;
}

NestTable* topTableOf(const PackHolder* holder, const AbstractControl* definition)
{
    for (NestTable* table : holder->tables) {
        if (table && table->control == definition)
            return table;
    }
    return nullptr;
}

// The row of a table that the target writes as its ordinal-th element. The
// empty rows of a coordinate table only part its contours and are written as
// no element of their own.
int sourceRow(const NestTable* table, int ordinal)
{
    if (!table || ordinal < 0 || !table->control->spatial || table->emptyRows.isEmpty())
        return ordinal;
    int written = -1;
    for (int row = 0; row < table->rowCount; ++row) {
        if (!table->emptyRows.contains(row) && ++written == ordinal)
            return row;
    }
    // Past the last written row: out of the table either way.
    return ordinal + table->emptyRows.size();
}

} // namespace

void PackTransformer::setValidationHook(ValidationHook hook)
{
    validationHook() = std::move(hook);
}

bool PackTransformer::validateTarget(int& line, int& column, QString& message)
{
    const QString schemaFileName
        = locateInResource(concatPath(Pref::Schemas, pack->schemaPath), checkExt(pack->schema, QStringLiteral("xsd")));
    // The target this run wrote, beneath the folder it holds.
    const int targetFd = heldFolder().openRegular(targetFileName());

    // Validating a large target takes seconds: the window keeps painting meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The validator reads numbers and dates in the file by the schema's own rules, never by
    // the default locale; that stays the user's, as the views keep painting with it meanwhile.
    SchemaCheck check;
    const ValidationHook hook = validationHook();
    runWithoutInput([&] {
        if (hook)
            hook();
        check = checkAgainstSchema(schemaFileName, targetFd);
        return true;
    });
    QApplication::restoreOverrideCursor();

    switch (check.outcome) {
    case SchemaCheck::SchemaUnreadable:
        showStatus(QStringLiteral("Ошибка открытия файла схемы"));
        break;
    case SchemaCheck::SchemaInvalid:
        showStatus(QStringLiteral("Ошибка в схеме"));
        break;
    case SchemaCheck::TargetUnreadable:
        showStatus(QStringLiteral("Ошибка открытия файла для валидации"));
        break;
    case SchemaCheck::Valid:
        showStatus(QStringLiteral("Валидация прошла успешно"));
        break;
    case SchemaCheck::Invalid: {
        showStatus(QStringLiteral("Ошибка валидации, ") + QStringLiteral("строка: %1, ").arg(check.line)
            + QStringLiteral("позиция: %1").arg(check.column) + QStringLiteral(" - "));
        const QString text = plainText(check.description);
        showStatus(text);
        line = check.line;
        column = check.column;
        message = text;
        break;
    }
    }
    pumpEventsWithoutInput();
    return check.outcome == SchemaCheck::Valid;
}

void PackTransformer::detectValidateError(int line, int column, const QString& message)
{
    // Read beneath the folder this run holds, as the validation read it.
    QFile file;
    const int targetFd = line >= 1 ? heldFolder().openRegular(targetFileName()) : -1;
    if (targetFd >= 0 && !file.open(targetFd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle))
        ::close(targetFd);
    // Without a position (the schema or the target could not be read) any path found would be a guess.
    const QString path = file.isOpen() ? XPathUtil::findXPath(file, line, column, message) : QString();
    if (path.isEmpty()) {
        showStatus(QStringLiteral("Не удалось определить путь в целевом файле, по которому расположена ошибка"));
        return;
    }
    showStatus(QStringLiteral("Путь, по которому в целевом файле выявлена ошибка: %1").arg(path));

    if (!file.seek(0))
        return;
    QXmlStreamReader reader(&file);

    int position = 0;
    int depth = -1;
    AbstractControl* ft = pack->findChild(path, false, &position, nullptr, &depth);
    if (!ft) {
        showStatus(QStringLiteral("Не удалось найти форму-таблицу, которой соответствует ошибка валидации."));
        return;
    }
    const QString topPath = XPathUtil::subXPath(path, depth);
    const int f = XPathUtil::isSimpleCountXPath(path, ft->fullXPathList(), 0)
        ? position
        : XPathUtil::countXPath(reader, ft->fullXPathList(), QString(), topPath);

    AbstractControl* nt = nullptr;
    int g = -1;
    if (!ft->nestedFormTables.isEmpty()) {
        int nestedPosition = 0;
        int nestedDepth = -1;
        nt = ft->findChild(path, true, &nestedPosition, nullptr, &nestedDepth);
        if (nt) {
            const QString nestedPath = XPathUtil::subXPath(path, nestedDepth);
            g = XPathUtil::isSimpleCountXPath(path, nt->xpath.split(QLatin1Char(';')), depth + 1)
                ? nestedPosition - position
                : XPathUtil::countXPath(reader, nt->fullXPathList(), topPath, nestedPath);
        }
    }

    // The counts above are ordinals among the target's elements; map them back to rows.
    NestTable* table = topTableOf(holder, ft);
    const int row = sourceRow(table, f);
    NestTable* nested = nullptr;
    int nestedRow = g;
    if (nt && table && row >= 0 && row < table->rowCount) {
        for (int kind = 0; kind < table->nestedCount && !nested; ++kind) {
            NestTable* candidate = table->nestedChild(row, kind);
            if (candidate && candidate->control == nt)
                nested = candidate;
        }
        nestedRow = sourceRow(nested, g);
    }

    QString tableLine = QStringLiteral("Форма-таблица, которой соответствует ошибка: %1, Ряд %2")
                            .arg(ft->labelPath(false, true, true))
                            .arg(row + 1);
    if (nt)
        tableLine += QStringLiteral(", вложенная форма-таблица: %1, Ряд %2").arg(nt->labelText(false)).arg(nestedRow + 1);
    showStatus(tableLine);

    int fieldIndex = -1;
    const AbstractControl* fd = (nt ? nt : ft)->findChild(path, false, nullptr, &fieldIndex, nullptr);
    if (fd)
        showStatus(QStringLiteral("Поле формы-таблицы, которому соответствует ошибка: %1").arg(fd->labelText(false)));
    const int fieldColumn = fd && fieldIndex >= 0 ? fieldIndex : 0;

    // A query may leave rows out or reorder them: a row the table does not have is no location.
    if (!table || row < 0 || row >= table->rowCount)
        return;
    if (nested) {
        if (nestedRow >= 0 && nestedRow < nested->rowCount)
            setError(nested, nestedRow, fieldColumn);
        return;
    }
    setError(table, row, fieldColumn);
}
