/*
 * Paints what the attachment views draw over a picture or in its place: a framed overlay with
 * labels and size figures, a loading sign, and a failure mark with its reason. It also picks the
 * loading text and runs the file chooser for an attachment cell. selectFile keeps only the first
 * chosen file, hands it to AnnexRenamer, and returns the result relative to the current folder.
 * drawLoadingSign and drawLoadFailure save and restore the painter around their changes, while
 * drawInfoOverlay draws with the pen and font it is given.
 */
#include "annexviewhelpers.h"

#include "annexrenamer.h"
#include "imageinfo.h"
#include "myfilerefedit.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>

void drawInfoOverlay(QPainter* painter, const QRect& rect, int dx, int dy, const QString& topLeftText,
    const QString& topRightText, const ImageInfo& info)
{
    painter->drawRect(rect);
    // Text sits inside the frame, shrunk by dx and dy on each side: a 100×80 rect with dx 4 and dy
    // 3 gives a 92×74 text area.
    const QRect inner = rect.adjusted(dx, dy, -dx, -dy);
    const int noClip = Qt::TextDontClip | Qt::TextSingleLine;
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop | noClip, topLeftText);
    if (!topRightText.isEmpty())
        painter->drawText(inner, Qt::AlignRight | Qt::AlignTop | noClip, topRightText);
    // Without a known pixel size the bottom row is left out entirely, but the top labels still
    // show.
    if (info.widthPx < 1 || info.heightPx < 1)
        return;
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignBottom | noClip,
        QStringLiteral("%1 × %2 px").arg(info.widthPx).arg(info.heightPx));
    painter->drawText(inner, Qt::AlignHCenter | Qt::AlignBottom | noClip, QStringLiteral("%1 DPI").arg(info.dpi));
    painter->drawText(inner, Qt::AlignRight | Qt::AlignBottom | noClip,
        QStringLiteral("%1 × %2 mm").arg(info.widthMm).arg(info.heightMm));
}

void drawLoadingSign(QPainter* painter, const QRect& rect, const QString& text)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(painter->font());
    // The panel is the text plus 16 px but never wider than the rect less 4. Text 200 px wide in a
    // 150 px rect gives a 146 px panel, and the text is elided to 138 px.
    QRect panel(0, 0, qMin(metrics.horizontalAdvance(text) + 16, rect.width() - 4), metrics.height() + 8);
    panel.moveCenter(rect.center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 160));
    painter->drawRoundedRect(panel, 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(panel, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, panel.width() - 8));
    painter->restore();
}

void drawLoadFailure(QPainter* painter, const QRect& rect, const QString& reason)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The wrap width is capped at 240 and kept at least 1, so boundingRect gets a positive width
    // even in a rect narrower than 13 px.
    const int textWidth = qMax(1, qMin(rect.width() - 12, 240));
    const int wrap = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // A long word in a small thumbnail box is written smaller rather than cut.
    QFont font = painter->font();
    QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, rect.height()), wrap, reason);
    // Each pass shrinks a pixel-sized font by 1 px or a point-sized one by 0.5 pt, and stops once
    // the text fits or the font reaches 8 px or 6 pt.
    while (text.width() > textWidth && (font.pointSizeF() > 6 || font.pixelSize() > 8)) {
        if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() - 1);
        else
            font.setPointSizeF(font.pointSizeF() - 0.5);
        text = QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, rect.height()), wrap, reason);
    }
    painter->setFont(font);
    // The mark's diameter is a fifth of the height, held between 10 and 24: height 200 gives 24
    // and height 30 gives 10.
    const int mark = qBound(10, rect.height() / 5, 24);
    // The panel's height covers 5 px above the mark, the mark, 4 px below it, the text, and 5 px
    // below the text.
    QRect panel(0, 0, qMin(qMax(text.width(), mark) + 12, rect.width() - 4), mark + text.height() + 14);
    panel.moveCenter(rect.center());
    painter->setPen(QColor(0xc6, 0x28, 0x28));
    painter->setBrush(QColor(0xff, 0xf4, 0xf4));
    painter->drawRoundedRect(panel, 4, 4);

    const QRect circle(panel.center().x() - mark / 2, panel.top() + 5, mark, mark);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xc6, 0x28, 0x28));
    painter->drawEllipse(circle);
    // The cross is inset 30% from each side of the circle: a mark of 20 gives an inset of 6.
    const int inset = mark * 3 / 10;
    const QRectF cross = QRectF(circle).adjusted(inset, inset, -inset, -inset);
    painter->setPen(QPen(Qt::white, qMax(1.5, mark / 8.0), Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(cross.topLeft(), cross.bottomRight());
    painter->drawLine(cross.topRight(), cross.bottomLeft());

    painter->setPen(QColor(0x9a, 0, 0));
    const QRect lines(panel.left() + 6, circle.bottom() + 4, panel.width() - 12, text.height());
    painter->drawText(lines, wrap, reason);
    painter->restore();
}

QString loadingText(const QString& key, bool fullSize)
{
    // A page of a drawing takes long to render at full size: the user is told what goes on.
    if (fullSize && key.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("Отрисовка страницы…");
    return QStringLiteral("Загрузка…");
}

QString selectFile(QWidget* parent)
{
    // The same chooser as the file editor's, so that one hook answers for both.
    const QStringList files = MyFileRefEdit::s_chooseFiles(parent, QStringLiteral("Выбор прилагаемых файлов"),
        QDir::currentPath(), QStringLiteral("Все файлы (*)"), true);
    // A cancelled chooser gives an empty list or an empty first entry, and either yields an empty
    // path.
    if (files.isEmpty() || files.first().isEmpty())
        return QString();
    AnnexRenamer renamer(QStringList { files.first() });
    if (!renamer.copyRenameFiles() || renamer.resultFiles.isEmpty())
        return QString();
    return QDir(QDir::currentPath()).relativeFilePath(renamer.resultFiles.first());
}
