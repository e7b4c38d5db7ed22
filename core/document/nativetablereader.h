#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>
#include <QVector>

class FormTableControl;
class NestTable;
class QXmlStreamReader;

// Reads tables of the native package file grammar (FormTable, Row, Cell) from one
// stream, a file or an import fragment. Update-mode key indexes live for one read.
class NativeTableReader
{
public:
    explicit NativeTableReader(QXmlStreamReader& reader);

    // The reader stands on the table's FormTable start tag, or on the first Row or
    // Cell of a fragment; row receives the Cells met before any Row (-1: none yet).
    bool readTable(NestTable* table, bool loading, int row);
    int findRowForUpdate(NestTable* table, const QString& key);

    // One line telling how many Cells found no column in all reads so far, and the
    // first of them; empty when none was dropped.
    QString droppedCellsWarning() const;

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
    static int appendRow(NestTable* table);

    int columnByName(const FormTableControl* control, const QStringRef& name, int position);
    void readNestedTable(NestTable* table, int row, bool loading);
    void noteDropped(const NestTable* table, const QString& name, int position);

    QXmlStreamReader& m_reader;
    QHash<const NestTable*, KeyIndex> m_keyIndexes;
    QHash<const FormTableControl*, ColumnNames> m_columnNames;
    int m_droppedCells = 0;
    QString m_firstDropped;
    QString m_firstDroppedTable;
};
