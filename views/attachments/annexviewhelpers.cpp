#include "annexviewhelpers.h"

#include "annexrenamer.h"
#include "imageinfo.h"
#include "myfilerefedit.h"

#include <QDir>
#include <QPainter>

void drawInfoOverlay(QPainter* painter, const QRect& rect, int dx, int dy, const QString& topLeftText,
    const QString& topRightText, const ImageInfo& info)
{
    painter->drawRect(rect);
    const QRect inner = rect.adjusted(dx, dy, -dx, -dy);
    const int noClip = Qt::TextDontClip | Qt::TextSingleLine;
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop | noClip, topLeftText);
    if (!topRightText.isEmpty())
        painter->drawText(inner, Qt::AlignRight | Qt::AlignTop | noClip, topRightText);
    if (info.widthPx < 1 || info.heightPx < 1)
        return;
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignBottom | noClip,
        QStringLiteral("%1 × %2 px").arg(info.widthPx).arg(info.heightPx));
    painter->drawText(inner, Qt::AlignHCenter | Qt::AlignBottom | noClip, QStringLiteral("%1 DPI").arg(info.dpi));
    painter->drawText(inner, Qt::AlignRight | Qt::AlignBottom | noClip,
        QStringLiteral("%1 × %2 mm").arg(info.widthMm).arg(info.heightMm));
}

QString selectFile(QWidget* parent)
{
    // The same chooser as the file editor's, so that one hook answers for both.
    const QStringList files = MyFileRefEdit::s_chooseFiles(parent, QStringLiteral("Выбор прилагаемых файлов"),
        QDir::currentPath(), QStringLiteral("Все файлы (*)"), true);
    if (files.isEmpty() || files.first().isEmpty())
        return QString();
    AnnexRenamer renamer(QStringList { files.first() });
    if (!renamer.copyRenameFiles() || renamer.resultFiles.isEmpty())
        return QString();
    return QDir(QDir::currentPath()).relativeFilePath(renamer.resultFiles.first());
}
