#pragma once

#include <QString>

struct ImageInfo;
class QPainter;
class QRect;
class QWidget;

// Helpers that the attachment list and the attachment image view share.

// Frames an attachment image with the painter's pen and writes its labels at
// the top and, once its size is known, its pixel size, resolution and
// physical size at the bottom, inside the frame shrunk by dx and dy.
void drawInfoOverlay(QPainter* painter, const QRect& rect, int dx, int dy, const QString& topLeftText,
    const QString& topRightText, const ImageInfo& info);

// What stands in the rectangle of a picture that is not there: a sign that it is still being
// loaded, or a mark and the reason it cannot be shown. Both stand out over a picture, a
// white box and a grey view alike.
void drawLoadingSign(QPainter* painter, const QRect& rect, const QString& text);
void drawLoadFailure(QPainter* painter, const QRect& rect, const QString& reason);
// What the sign says while the picture of the key loads, at full size or as a thumbnail.
QString loadingText(const QString& key, bool fullSize);

// Asks for one file for an attachment cell and brings it into the package
// folder; the path for the cell relative to the package folder, or an empty
// string when the choice was cancelled or the copy failed.
QString selectFile(QWidget* parent);
