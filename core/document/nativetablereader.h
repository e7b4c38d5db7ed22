#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>

class FormTableControl;
class NestTable;
class XmlTokens;

// Reads tables of the native package file grammar (FormTable, Row, Cell) from the
// tokens of one document, a file or an import fragment. Update-mode key indexes live
// for one read.
class NativeTableReader
{
public:
    explicit NativeTableReader(XmlTokens& tokens);

    // The reader stands on the table's FormTable start tag, or on the first Row or
    // Cell of a fragment; row receives the Cells met before any Row (-1: none yet).
    bool readTable(NestTable* table, bool loading, int row);
    int findRowForUpdate(NestTable* table, const QString& key);

    // The reader's status lines are told by its caller once the reading is over, so that
    // a file read again from its start tells nothing twice. warn() adds one of the caller's.
    void warn(const QString& line) { m_warnings.append(line); }
    const QStringList& warnings() const { return m_warnings; }
    // One line telling how many Cells found no column in all reads so far, and the
    // first of them; empty when none was dropped.
    QString droppedCellsWarning() const;

    // Called after every few thousand rows read, so that a long read can let its caller's
    // window paint.
    void setPulse(std::function<void()> pulse) { m_pulse = std::move(pulse); }
    static constexpr int PulseRows = 2048;

    // A one-off lookup outside any read.
    static int selectRowByKey(const NestTable* table, const QString& key);
    static int keyColumn(const FormTableControl* control);

private:
    struct KeyEntry
    {
        int row = -1;
        int count = 0;
    };
    using KeyIndex = QHash<QString, KeyEntry>;

    struct ColumnNames
    {
        QVector<QString> names;
        // The column of that position is also the one its name finds.
        QVector<bool> foundByOwnName;
    };

    static KeyIndex buildKeyIndex(const NestTable* table);
    static int lookUp(const KeyIndex& index, const QString& key);
    int appendRow(NestTable* table);

    int columnByName(const FormTableControl* control, QStringView name, int position);
    void readNestedTable(NestTable* table, int row, bool loading);
    void noteDropped(const NestTable* table, const QString& name, int position);

    XmlTokens& m_tokens;
    QHash<const NestTable*, KeyIndex> m_keyIndexes;
    QHash<const FormTableControl*, ColumnNames> m_columnNames;
    std::function<void()> m_pulse;
    int m_rowsSincePulse = 0;
    QStringList m_warnings;
    int m_droppedCells = 0;
    QString m_firstDropped;
    QString m_firstDroppedTable;
};
