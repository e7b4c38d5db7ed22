#pragma once

// The pixel size, physical size and resolution of an attachment image; the
// sizes are -1 and the resolution 100 dots per inch while it is not known.
struct ImageInfo
{
    int widthPx = -1;
    int heightPx = -1;
    int widthMm = -1;
    int heightMm = -1;
    int dpi = 100;

    bool operator==(const ImageInfo& o) const
    {
        return widthPx == o.widthPx && heightPx == o.heightPx && widthMm == o.widthMm && heightMm == o.heightMm
            && dpi == o.dpi;
    }
    bool operator!=(const ImageInfo& o) const { return !(*this == o); }
};
