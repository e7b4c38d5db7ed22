#pragma once

#include "pdffixtures.h"
#include "statuscollector.h"
#include "testfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QToolTip>
#include <QWidget>

// Attachments that cannot be shown, as users get them (a broken download, a file saved under
// another kind's name), and what the views say of each.
namespace DamagedFiles {

// A photo-like picture: a cut file of it still holds whole rows at its top.
inline QImage photo()
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

inline QByteArray pdfPage()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 2000, 2000), Qt::blue);
    painter.drawText(100, 100, QStringLiteral("Выписка"));
    painter.end();
    return bytes;
}

// A page under the standard security handler whose empty user password does not open it.
inline QByteArray lockedPdf()
{
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, 0x11).toHex() + "> /U <"
            + QByteArray(32, 0x22).toHex() + "> /P -4 >>",
    };
    const QByteArray id = QByteArray(16, char(0xab)).toHex();
    return pdfOfObjects(objects, "/Encrypt 4 0 R /ID [<" + id + "> <" + id + ">] ");
}

// The kinds of file, each with the name it is written under and the reason the views give;
// an empty reason for a file that shows.
struct Kind
{
    const char* row;
    const char* name;
    const char* reason;
};

inline QList<Kind> kinds()
{
    return {
        {"JPEG cut in its header", "cut.jpg", "Изображение повреждено"},
        {"JPEG cut halfway", "top.jpg", ""},
        {"PNG cut halfway", "cut.png", "Изображение повреждено"},
        {"random bytes", "noise.jpg", "Формат не распознан"},
        {"empty picture", "empty.png", "Файл пуст"},
        {"empty PDF", "empty.pdf", "Файл пуст"},
        {"PDF cut in half", "half.pdf", "PDF повреждён"},
        {"PNG named .pdf", "picture.pdf", "Файл не является PDF"},
        {"PDF under a password", "locked.pdf", "PDF защищён паролем"},
        {"missing file", "gone.png", "Файл не найден"},
        {"folder", "folder.png", "Это не обычный файл"},
        {"whole PDF", "whole.pdf", ""},
    };
}

// The rows of a test's table: the file's name and the reason, one row a kind.
inline void addRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    for (const Kind& kind : kinds())
        QTest::newRow(kind.row) << QString::fromUtf8(kind.name) << QString::fromUtf8(kind.reason);
}

// The status lines that name the file.
inline QStringList statusLinesNaming(const QString& path)
{
    QStringList lines;
    for (const QString& line : StatusCollector::instance().lines()) {
        if (line.contains(QDir::toNativeSeparators(path)))
            lines << line;
    }
    return lines;
}

// Whether a text a user sees gives none of the reasons.
inline bool tellsNoFailure(const QString& text)
{
    for (const Kind& kind : kinds()) {
        if (*kind.reason && text.contains(QString::fromUtf8(kind.reason)))
            return false;
    }
    return true;
}

// Texts painted piece by piece (a line, a run of one script) as one reads them.
inline QString asRead(const QStringList& pieces)
{
    return pieces.join(QLatin1Char(' ')).simplified();
}

// Writes the file of the kind named so.
inline void write(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QByteArray jpeg = encoded(photo(), "JPEG");
    const QByteArray png = encoded(photo(), "PNG");
    const QByteArray pdf = pdfPage();
    if (name == QLatin1String("cut.jpg")) {
        writeFile(path, jpeg.left(300));
    } else if (name == QLatin1String("top.jpg")) {
        writeFile(path, jpeg.left(jpeg.size() / 2));
    } else if (name == QLatin1String("cut.png")) {
        writeFile(path, png.left(png.size() / 2));
    } else if (name == QLatin1String("noise.jpg")) {
        QByteArray noise(8192, Qt::Uninitialized);
        QRandomGenerator random(78);
        for (char& byte : noise)
            byte = char(random.bounded(256));
        writeFile(path, noise);
    } else if (name == QLatin1String("empty.png") || name == QLatin1String("empty.pdf")) {
        writeFile(path, QByteArray());
    } else if (name == QLatin1String("half.pdf")) {
        writeFile(path, pdf.left(pdf.size() / 2));
    } else if (name == QLatin1String("picture.pdf")) {
        writeFile(path, png);
    } else if (name == QLatin1String("locked.pdf")) {
        writeFile(path, lockedPdf());
    } else if (name == QLatin1String("folder.png")) {
        QVERIFY(QDir().mkpath(path));
    } else if (name == QLatin1String("whole.pdf")) {
        writeFile(path, pdf);
    } else {
        QVERIFY2(name == QLatin1String("gone.png"), qPrintable(name));
    }
}

// Whether the mark of a file that cannot be shown is in the rectangle of the picture: the red of
// its circle, which neither frames nor labels take.
inline bool showsMark(const QImage& shot, const QRect& rect)
{
    const QRect within = rect.intersected(shot.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (QColor(shot.pixel(x, y)) == QColor(0xc6, 0x28, 0x28))
                return true;
        }
    }
    return false;
}

// The tool tip a user sees resting the mouse at pos on the view's viewport; empty without one.
inline QString toolTipAt(QWidget* viewport, const QPoint& pos)
{
    // One left from before may still be fading out.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel"))
            widget->hide();
    }
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace DamagedFiles
