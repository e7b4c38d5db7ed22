#pragma once

#include <QByteArray>

// What the first bytes of a PNG file tell of its resolution: Qt's reader reports a
// thumbnail read at a smaller size with its resolution scaled down, and the file's own
// value is wanted for the picture's information.
struct PngDensity
{
    enum State {
        Unknown, // not a PNG, cut short, or a resolution the bytes do not settle
        None,    // the image data begin and no resolution was stated before them
        Stated,  // in dots per metre, as Qt's reader gives it for the whole picture
    };
    State state = Unknown;
    int dotsPerMetreX = 0;
    int dotsPerMetreY = 0;
};

PngDensity pngDensity(const QByteArray& head);
