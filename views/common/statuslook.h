#pragma once

#include <QVariant>

// The font, background and text colour of something shown in a state: invalid
// over modified over empty, each rule applied only when its display setting is
// on. The settings are read at every call, so a change shows at the next paint.
// The grid passes the empty state of a row for the background only; the
// package trees pass a table's empty state for all three.
struct StatusLook
{
    bool invalid = false;
    bool modified = false;
    bool emptyBack = false;
    bool emptyText = false;

    QVariant font() const;
    QVariant background() const;
    QVariant foreground() const;
};
