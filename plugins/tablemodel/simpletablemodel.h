#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

class QIODevice;

// A table of named columns whose cells are stored sparsely by index. The columns are
// defined once (by initialize() or by the first row a loader reads) and never change;
// rows come from the loaders or one at a time. A key column lets a caller find a row.
class SimpleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Pairs = QList<QPair<QString, QString>>;

    explicit SimpleTableModel(QObject* parent = nullptr);
    SimpleTableModel(const QStringList& names, QObject* parent);

    void initialize(const QStringList& names);
    bool isInitialized() const { return initialized; }
    QStringList names() const { return columnNames; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QVariant columnData(int row, const QString& name) const;

    void clear();
    void insertFirstRow(const Pairs& pairs);
    void insertOtherRow(const Pairs& pairs);

    void prepKeyRow();
    int rowByKey(const QString& key) const;
    QString valueByRow(int row) const;
    QString keyByRow(int row) const;
    QString valueByKey(const QString& key) const;

public slots:
    void load(QIODevice* device);
    void load(const QString& fileName);
    void load(const SimpleTableModel& otherModel,
              const QHash<QString, QString>& columnMatch = QHash<QString, QString>());
    void load(const QString& textFileName, bool textFile);

protected:
    bool isInTable(const QModelIndex& index) const;
    // The stored value of a cell, or an invalid variant for an empty cell or a foreign index.
    QVariant storedValue(const QModelIndex& index) const;
    // Moves the cells of the rows from `first` on by `delta` rows. A negative delta removes
    // the rows `first` to `first - delta - 1`, and their cells with them.
    void shiftRows(int first, int delta);

    int numRows = 0;
    int numColumns = 0;
    QHash<QModelIndex, QVariant> cells;
    QStringList columnNames;
    QHash<QString, int> columnIndex;
    bool initialized = false;
    QHash<QString, int> keyIndex;
    int keyColumn = 0;
    int valueColumn = 1;

private:
    void appendRow(const QList<QPair<int, QString>>& values);
    QString displayText(int row, int column) const;
};
