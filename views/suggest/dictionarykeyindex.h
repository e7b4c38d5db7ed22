#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractItemModel;

// The first row of each key of one dictionary column, read a slice at a time
// while the event loop is idle and shared by every select over the dictionary:
// an editor opened later finds its cell's key without walking the rows. Any
// change of the dictionary drops what was read and starts reading again.
class DictionaryKeyIndex : public QObject
{
    Q_OBJECT

public:
    // The index of the column, made and set reading on first use; it lives as
    // long as the model.
    static DictionaryKeyIndex* of(QAbstractItemModel* model, int column);

    bool isReady() const { return m_ready; }
    // Only while ready: the first row holding the key, -1 when none does.
    int rowOf(const QString& key) const { return m_rows.value(key, -1); }

private:
    DictionaryKeyIndex(QAbstractItemModel* model, int column);
    void readSlice();
    void drop();

    QAbstractItemModel* m_model;
    const int m_column;
    QHash<QString, int> m_rows;
    int m_read = 0;
    bool m_ready = false;
    QTimer m_timer;
};
