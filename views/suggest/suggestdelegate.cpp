/*
 * Paints each dictionary row as up to three runs: the text before the first case-insensitive match
 * of the combo box's current text, the match in a bold underlined font, and the rest. Each run
 * starts where the one before it ends. sizeHint measures the whole row in the bold font, which is
 * wider, and adds 6 pixels for the 3-pixel margin paint leaves on each side.
 */
#include "suggestdelegate.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>

namespace {

QFont matchFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(75);
    font.setUnderline(true);
    return font;
}

} // namespace

SuggestDelegate::SuggestDelegate(QComboBox* combo, QObject* parent)
    : QStyledItemDelegate(parent)
    , comboBox(combo)
{ }

QStringList SuggestDelegate::segments(const QString& text, const QString& typed)
{
    // An empty typed text gives -1, so nothing is highlighted. For example, "Berlin" with "ERL"
    // typed gives p = 1 and the runs "B", "erl", "in".
    const int p = typed.isEmpty() ? -1 : text.indexOf(typed, 0, Qt::CaseInsensitive);
    if (p < 0)
        return { text, QString(), QString() };
    return { text.left(p), text.mid(p, typed.size()), text.mid(p + typed.size()) };
}

void SuggestDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStringList parts = segments(opt.text, comboBox ? comboBox->currentText() : QString());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
        painter->setPen(opt.palette.color(group, QPalette::HighlightedText));
    } else {
        // Unselected rows keep the model's own background brush.
        if (index.model())
            painter->fillRect(opt.rect, index.data(Qt::BackgroundRole).value<QBrush>());
        painter->setPen(opt.palette.color(group, QPalette::WindowText));
    }

    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QFont bold = matchFont(opt.font);
    QRect rect = opt.rect.adjusted(3, 0, -3, 0);
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        const QFont& font = i == 1 ? bold : opt.font;
        painter->setFont(font);
        painter->drawText(rect, flags, parts.at(i));
        // Advancing by each run's own font width keeps the wider bold match from overlapping the
        // text after it.
        rect.setLeft(rect.left() + QFontMetrics(font).horizontalAdvance(parts.at(i)));
    }
    painter->restore();
}

QSize SuggestDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(matchFont(option.font));
    const QSize size = metrics.size(Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    return QSize(size.width() + 6, size.height());
}
