// The check of a suggestion service's reply and the suggestion list made of it. Whatever the
// bytes, a reply the check calls suggestions gives the rows that an independent reading of the
// same bytes (Qt's other XML parser, with the list's rule written out afresh) gives; a foreign
// reply gives no rows; a failed one names its line.

#include "fuzzenvironment.h"

#include "simpletablemodel.h"
#include "suggestionreply.h"

#include <QBuffer>
#include <QHash>
#include <QVector>
#include <QtGlobal>

// Qt's SAX parser is deprecated, and for that reason shares no code with the stream reader the
// list uses.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>
#include <QXmlSimpleReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "suggestionreply: %s\n", what);
    std::abort();
}

using Pairs = QVector<QPair<QString, QString>>;

// The list's rule: every "suggestions" element is a row; every other element ending inside one,
// but "data", is a (name, text) pair, its text the last non-empty run of character data since
// the latest start tag (a run goes from one tag to the next; comments and processing
// instructions do not break it). The first row's pairs name the columns, empty ones too; later
// rows fill the columns by name and leave empty texts out.
class IndependentReading : public QXmlDefaultHandler
{
public:
    QVector<Pairs> rows;

    bool startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&) override
    {
        endRun();
        if (localName == QLatin1String("suggestions"))
            m_inRow = true;
        m_text.clear();
        return true;
    }

    bool endElement(const QString&, const QString& localName, const QString&) override
    {
        endRun();
        if (localName == QLatin1String("suggestions")) {
            rows.append(m_pairs);
            m_pairs.clear();
            m_inRow = false;
            return true;
        }
        if (m_inRow && localName != QLatin1String("data") && (rows.isEmpty() || !m_text.isEmpty()))
            m_pairs.append(qMakePair(localName, m_text));
        return true;
    }

    bool characters(const QString& text) override
    {
        if (m_inRow)
            m_run += text;
        return true;
    }

private:
    void endRun()
    {
        if (!m_run.isEmpty())
            m_text = m_run;
        m_run.clear();
    }

    bool m_inRow = false;
    QString m_run;
    QString m_text;
    Pairs m_pairs;
};

// The cells the rows give: the first row by position, the later ones by name, a repeated name
// at its last column, a later pair over an earlier one.
QVector<QVector<QString>> expectedCells(const QVector<Pairs>& rows, QStringList& names)
{
    QVector<QVector<QString>> cells;
    if (rows.isEmpty())
        return cells;
    QHash<QString, int> column;
    for (const auto& pair : rows.first()) {
        column.insert(pair.first, names.size());
        names.append(pair.first);
    }
    for (int r = 0; r < rows.size(); ++r) {
        QVector<QString> row(names.size());
        for (int i = 0; i < rows.at(r).size(); ++i) {
            const auto& pair = rows.at(r).at(i);
            const int c = r == 0 ? i : column.value(pair.first, -1);
            if (c >= 0 && !pair.second.isEmpty())
                row[c] = pair.second;
        }
        cells.append(row);
    }
    return cells;
}

void compareRows(const QByteArray& body, const SimpleTableModel& model)
{
    QXmlSimpleReader parser;
    // The list takes text of blanks alone as text.
    parser.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    IndependentReading reading;
    parser.setContentHandler(&reading);
    QXmlInputSource source;
    source.setData(body);
    // Where the two parsers disagree on what is XML, there is nothing to compare.
    if (!parser.parse(&source, false))
        return;
    QStringList names;
    const QVector<QVector<QString>> cells = expectedCells(reading.rows, names);
    if (model.rowCount() != cells.size())
        fail("the list has another number of rows");
    if (model.columnCount() != names.size())
        fail("the list has other columns");
    for (int c = 0; c < names.size(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString() != names.at(c))
            fail("a column has another name");
    }
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < names.size(); ++c) {
            if (model.data(model.index(r, c)).toString() != cells.at(r).at(c))
                fail("a cell holds another text");
        }
    }
}

} // namespace
QT_WARNING_POP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (startFuzzProcess(), true);
    Q_UNUSED(started);
    QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const placehint::SuggestionReplyForm form = placehint::suggestionReplyForm(body);

    SimpleTableModel model;
    QBuffer buffer(&body);
    // As the service's reply arrives: open already, not as text.
    buffer.open(QIODevice::ReadOnly);
    model.load(&buffer);
    switch (form.kind) {
    case placehint::SuggestionReplyForm::Foreign:
        if (model.rowCount() != 0)
            fail("a reply without suggestions gave rows");
        break;
    case placehint::SuggestionReplyForm::Broken:
    case placehint::SuggestionReplyForm::NotXml:
        if (form.line < 1)
            fail("a failed reply names no line");
        break;
    case placehint::SuggestionReplyForm::Suggestions:
        compareRows(body, model);
        break;
    }
    return 0;
}
