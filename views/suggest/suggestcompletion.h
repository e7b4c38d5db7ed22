#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QAbstractItemModel;
class QComboBox;
class QTimer;
class QTreeView;
class SuggestProxyModel;

// Turns a select combo box into a type-ahead field over its dictionary: a
// pop-up under the combo box lists the rows containing the typed text, and
// both lists may be narrowed to the rows matching an external value.
class SuggestCompletion : public QObject
{
    Q_OBJECT

public:
    explicit SuggestCompletion(QComboBox* combo);
    ~SuggestCompletion() override;

    void setExternalCombo(QComboBox* other);
    void setExternalColumn(int column);
    void setFilterColumn(int column);
    void setExternalValue(const QVariant& value);
    void setWorkColumn(int column);
    // The combo box now shows another column of the dictionary: both lists
    // filter and highlight that one.
    void setDisplayColumn(int column);
    QVariant valueInWorkModel(Qt::ItemDataRole role) const;
    // The dictionary behind both lists; a shared form swaps it when it shows a
    // table instance that looks up the tables of its own row.
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const { return m_sourceModel; }

    bool isSelectedInFiltered() const { return selectedInFiltered; }
    SuggestProxyModel* popupModel() const { return m_popupModel; }
    QModelIndex popupCurrentIndex() const;
    QTreeView* popupView() const { return popup; }
    QTreeView* comboListView() const { return comboView; }
    SuggestProxyModel* comboProxyModel() const { return comboModel; }

    bool eventFilter(QObject* object, QEvent* event) override;
    void showCompletion();

signals:
    // A pop-up row was taken; the row of the combo box's own model.
    void picked(int comboRow);

public slots:
    void doneCompletion();
    void autoSuggest();
    void procExternalComboChanged();
    void setRefreshing();
    void resetSelectedInFiltered();
    void tableViewColumnResized(int logicalIndex, int oldSize, int newSize);
    void tableViewColumnsWrite();

private:
    void setupList(QTreeView* view);
    void readWidths(QTreeView* view);
    void attachPopupModel();
    void fitColumns(QTreeView* view);
    void refilter();
    // From the first external filter on, the combo box shows the dictionary through comboModel.
    void filterComboList();
    QAbstractItemModel* comboListModel() const;
    void showInComboBox(QAbstractItemModel* model);

    QComboBox* editor;
    QTreeView* comboView = nullptr;
    QTreeView* popup = nullptr;
    QPointer<QAbstractItemModel> m_sourceModel;
    SuggestProxyModel* comboModel;
    SuggestProxyModel* m_popupModel;
    int maxColumnWidth;
    bool skipNextSuggest = false;
    bool refreshing = false;
    int workColumn = -1;
    bool selectedInFiltered = false;
    QString modelName;
    QTimer* widthTimer = nullptr;
    bool popupResized = false;
    bool m_applyingWidths = false;
    bool m_comboUnfitted = false;
    bool m_popupUnfitted = false;
    // The user closed the pop-up over the text typed last.
    bool m_dismissed = false;
    bool m_settingList = false;
};
