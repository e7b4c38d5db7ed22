#include "internalqueryexecutor.h"

#include "fileerrorcause.h"
#include "helpers.h"
#include "linksafesavefile.h"
#include "messagehandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextDocumentFragment>
#include <QThread>
#include <QUrl>
#include <QXmlFormatter>
#include <QXmlItem>
#include <QXmlQuery>
#include <QXmlSerializer>
#include <QXmlStreamWriter>

#include <cerrno>
#include <memory>

namespace {

// Only the application's thread keeps compiled queries: a QXmlQuery may serve
// one thread at a time and makes objects bound to the thread that compiles it,
// so a run on any other thread compiles a query of its own and frees it.
QHash<QString, QXmlQuery*> g_queryHash;

bool onCacheThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Frees the compiled queries at exit; defined after the cache so it runs first.
struct QueryHashReleaser
{
    ~QueryHashReleaser() { InternalQueryExecutor::clearQueryHash(); }
} g_queryHashReleaser;

const QString inputDocumentName = QStringLiteral("inputDocument");

// What a cached query is left bound to between runs: it must not point at a
// device that is gone, nor keep the last run's parsed document, and a later
// run that brings no source must not see the previous one.
QIODevice* detachedInput()
{
    static QBuffer* buffer = [] {
        auto* b = new QBuffer;
        b->open(QIODevice::ReadOnly);
        return b;
    }();
    return buffer;
}

// Rebinds a query's input document on scope exit.
struct InputDetacher
{
    QXmlQuery* query = nullptr;
    ~InputDetacher()
    {
        if (query)
            query->bindVariable(inputDocumentName, detachedInput());
    }
};

// Writes only the string values of the result, as the text output method
// does: text nodes and atomic values, markup left out. The serializer escapes
// "<", ">" and "&" alone, so unescape() gives the exact text back.
class TextSerializer : public QXmlSerializer
{
public:
    using QXmlSerializer::QXmlSerializer;

    // startDocument() writes nothing but ends a run of adjacent atomic values.
    void startElement(const QXmlName&) override { QXmlSerializer::startDocument(); }
    void endElement() override { QXmlSerializer::startDocument(); }
    void attribute(const QXmlName&, const QStringRef&) override { }
    void comment(const QString&) override { QXmlSerializer::startDocument(); }
    void processingInstruction(const QXmlName&, const QString&) override { QXmlSerializer::startDocument(); }
    void namespaceBinding(const QXmlName&) override { }

    static QByteArray unescape(const QByteArray& escaped)
    {
        QByteArray plain;
        plain.reserve(escaped.size());
        for (int i = 0; i < escaped.size(); ++i) {
            const char c = escaped.at(i);
            const int end = c == '&' ? escaped.indexOf(';', i) : -1;
            if (end > i) {
                const QByteArray entity = escaped.mid(i + 1, end - i - 1);
                plain += entity == "lt" ? '<' : entity == "gt" ? '>' : '&';
                i = end;
            } else {
                plain += c;
            }
        }
        return plain;
    }
};

QString diagnostic(const QString& queryPath, const MessageHandler& handler)
{
    return queryPath + QStringLiteral(", ") + QStringLiteral("строка: %1, ").arg(handler.sourceLocation.line())
        + QStringLiteral("позиция: %1").arg(handler.sourceLocation.column()) + QStringLiteral(" - ")
        + QTextDocumentFragment::fromHtml(handler.description).toPlainText();
}

enum class ResultForm { Xml, Text };

bool runQuery(const QString& source, const QString& query, QIODevice& output, QIODevice::OpenMode outputMode,
    ResultForm form, const QString& codecName, bool declaration, bool indent, bool sourceAsUrl,
    const InternalQueryExecutor::Variables& variables)
{
    warnBadUrlPath(source);
    QTextCodec* codec = codecName.isEmpty() ? nullptr : QTextCodec::codecForName(codecName.toLatin1());

    QFile sourceFile(source);
    if (!source.isEmpty()) {
        const bool opened
            = sourceAsUrl ? QFileInfo::exists(source) : sourceFile.open(QIODevice::ReadOnly | QIODevice::Text);
        if (!opened) {
            showStatus(QStringLiteral("Ошибка открытия исходного файла: %1").arg(source));
            return false;
        }
    }

    const QString queryPath = QFileInfo(query).absoluteFilePath();
    // A run with the source as URL never keeps its query; it takes a cached one out.
    const bool cached = onCacheThread();
    const bool keep = cached && !sourceAsUrl;
    // A query of another thread reports to a handler of its own, which outlives it.
    std::unique_ptr<MessageHandler> ownHandler(cached ? nullptr : new MessageHandler);
    const MessageHandler& handler = ownHandler ? *ownHandler : messageHandler;
    std::unique_ptr<QXmlQuery> transient(cached && sourceAsUrl ? g_queryHash.take(queryPath) : nullptr);
    QXmlQuery* xmlQuery = keep ? g_queryHash.value(queryPath) : transient.get();
    if (!xmlQuery) {
        if (!QFileInfo::exists(queryPath)) {
            showStatus(QStringLiteral("Ошибка открытия файла запроса: %1").arg(queryPath));
            return false;
        }
        transient.reset(new QXmlQuery);
        xmlQuery = transient.get();
        xmlQuery->setMessageHandler(ownHandler ? ownHandler.get() : &messageHandler);
    }

    InputDetacher detacher;
    if (!source.isEmpty()) {
        if (sourceAsUrl) {
            xmlQuery->bindVariable(
                inputDocumentName, QXmlItem(QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath())));
        } else {
            xmlQuery->bindVariable(inputDocumentName, &sourceFile);
            if (keep)
                detacher.query = xmlQuery;
        }
    }
    for (const auto& variable : variables)
        xmlQuery->bindVariable(variable.first, QXmlItem(variable.second));

    // A new query, or a cached one whose bound value changed its type (the
    // engine then drops the compiled form and needs the text again).
    if (!xmlQuery->isValid()) {
        const QUrl url = QUrl::fromLocalFile(queryPath);
        xmlQuery->setQuery(url, url);
        if (!xmlQuery->isValid()) {
            showStatus(QStringLiteral("Ошибка разбора запроса: ") + diagnostic(queryPath, handler));
            detacher.query = nullptr;
            if (!transient)
                delete g_queryHash.take(queryPath);
            return false;
        }
    }
    if (transient && keep)
        g_queryHash.insert(queryPath, transient.release());

    errno = 0;
    if (!output.open(outputMode)) {
        const int error = errno;
        const auto* file = qobject_cast<QFileDevice*>(&output);
        showStatus(
            file ? outputOpenFailedLine(file->fileName(), error) : QStringLiteral("Ошибка открытия конечного файла"));
        return false;
    }

    bool ok = false;
    if (form == ResultForm::Text) {
        QBuffer escaped;
        escaped.open(QIODevice::WriteOnly);
        TextSerializer serializer(*xmlQuery, &escaped);
        ok = xmlQuery->evaluateTo(&serializer);
        const QByteArray plain = TextSerializer::unescape(escaped.data());
        if (output.write(plain) != plain.size())
            ok = false;
    } else {
        if (declaration) {
            QXmlStreamWriter writer(&output);
            if (codec)
                writer.setCodec(codec);
            writer.writeStartDocument(QStringLiteral("1.0"));
            if (indent)
                output.write("\n");
        }
        std::unique_ptr<QXmlSerializer> serializer(
            indent ? new QXmlFormatter(*xmlQuery, &output) : new QXmlSerializer(*xmlQuery, &output));
        if (codec)
            serializer->setCodec(codec);
        ok = xmlQuery->evaluateTo(serializer.get());
    }
    if (!ok)
        showStatus(QStringLiteral("Ошибка выполнения запроса: ") + diagnostic(queryPath, handler));
    return ok;
}

} // namespace

bool InternalQueryExecutor::executeQuery(const QString& source, const QString& query, QIODevice& output,
    const QString& codec, bool declaration, bool indent, bool sourceAsUrl, Variables variables)
{
    return runQuery(source, query, output, QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text,
        ResultForm::Xml, codec, declaration, indent, sourceAsUrl, variables);
}

namespace {

// The earlier output stays until the new one is whole: a full disk or a
// kill never leaves a truncated file under the output's name.
bool runIntoFile(LinkSafeSaveFile& file, const QString& source, const QString& query, const QString& outputFile,
    const QString& codec, bool declaration, bool indent, bool sourceAsUrl,
    const InternalQueryExecutor::Variables& variables)
{
    if (!runQuery(source, query, file, QIODevice::WriteOnly | QIODevice::Text, ResultForm::Xml, codec, declaration,
            indent, sourceAsUrl, variables))
        return false;
    if (!file.commit()) {
        showStatus(QStringLiteral("Ошибка записи конечного файла: ") + QDir::toNativeSeparators(outputFile)
            + QStringLiteral(" - ") + fileErrorCause(file.errorNumber()));
        return false;
    }
    return true;
}

} // namespace

bool InternalQueryExecutor::executeQuery(const QString& source, const QString& query, const QString& outputFile,
    const QString& codec, bool declaration, bool indent, bool sourceAsUrl, Variables variables)
{
    LinkSafeSaveFile file(outputFile);
    return runIntoFile(file, source, query, outputFile, codec, declaration, indent, sourceAsUrl, variables);
}

bool InternalQueryExecutor::executeQuery(const QString& source, const QString& query, int outputFolderFd,
    const QString& outputFile, const QString& codec, bool declaration, bool indent, bool sourceAsUrl,
    Variables variables)
{
    LinkSafeSaveFile file(outputFolderFd, outputFile);
    return runIntoFile(file, source, query, outputFile, codec, declaration, indent, sourceAsUrl, variables);
}

QString InternalQueryExecutor::executeQuery(const QString& source, const QString& query, Variables variables)
{
    QBuffer buffer;
    if (!runQuery(source, query, buffer, QIODevice::ReadWrite | QIODevice::Truncate, ResultForm::Text, QString(), false,
            false, false, variables))
        return QString();
    return QString::fromUtf8(buffer.data());
}

bool InternalQueryExecutor::executeTextQuery(
    const QString& source, const QString& query, const QString& outputFile, Variables variables)
{
    QSaveFile file(outputFile);
    if (!runQuery(source, query, file, QIODevice::WriteOnly | QIODevice::Text, ResultForm::Text, QString(), false,
            false, false, variables))
        return false;
    errno = 0;
    if (!commitWhole(file)) {
        showStatus(outputOpenFailedLine(outputFile, errno));
        return false;
    }
    return true;
}

void InternalQueryExecutor::clearQueryHash()
{
    qDeleteAll(g_queryHash);
    g_queryHash.clear();
}
