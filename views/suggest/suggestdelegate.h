#pragma once

#include <QStyledItemDelegate>

class QComboBox;

// Draws a dictionary row with the text typed into the combo box bold and
// underlined where the row contains it.
class SuggestDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SuggestDelegate(QComboBox* combo, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text before the match, the match and the rest; the whole text first
    // when it does not contain typed.
    static QStringList segments(const QString& text, const QString& typed);

    QComboBox* comboBox;
};
