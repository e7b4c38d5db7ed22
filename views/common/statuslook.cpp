/*
 * Maps a shown item's state flags to a font, a background brush and a text brush, all read from
 * the global settings at each call. Each method tries invalid, then modified, then empty, and
 * returns the style of the first state whose setting is on. When none applies it returns a null
 * QVariant.
 */
#include "statuslook.h"

#include "globalsettings.h"
#include "names.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

bool on(const QString& key)
{
    return gst[key].toBool();
}

// A stored text that names no colour gives an invalid colour, as the settings
// store converts it.
QVariant brush(const QString& key)
{
    return QBrush(gst[key].value<QColor>());
}

QVariant fontFor(const QString& boldKey, const QString& italicKey)
{
    // A default font, with only the weight and slant taken from the settings.
    QFont font;
    if (on(boldKey))
        font.setWeight(QFont::Bold);
    if (on(italicKey))
        font.setItalic(true);
    return font;
}

} // namespace

QVariant StatusLook::font() const
{
    // Either flag is enough to pick this state. The other is then read from its own key, so bold
    // alone gives an upright font.
    if (invalid && (on(Key::invalidTextBold) || on(Key::invalidTextItalic)))
        return fontFor(Key::invalidTextBold, Key::invalidTextItalic);
    if (modified && (on(Key::modifiedTextBold) || on(Key::modifiedTextItalic)))
        return fontFor(Key::modifiedTextBold, Key::modifiedTextItalic);
    if (emptyText && (on(Key::emptyTextBold) || on(Key::emptyTextItalic)))
        return fontFor(Key::emptyTextBold, Key::emptyTextItalic);
    return QVariant();
}

QVariant StatusLook::background() const
{
    if (invalid && on(Key::invalidBackColorUse))
        return brush(Key::invalidBackColor);
    if (modified && on(Key::modifiedBackColorUse))
        return brush(Key::modifiedBackColor);
    // The background tests emptyBack, while the font and the text colour test emptyText.
    if (emptyBack && on(Key::emptyBackColorUse))
        return brush(Key::emptyBackColor);
    return QVariant();
}

QVariant StatusLook::foreground() const
{
    if (invalid && on(Key::invalidTextColorUse))
        return brush(Key::invalidTextColor);
    if (modified && on(Key::modifiedTextColorUse))
        return brush(Key::modifiedTextColor);
    if (emptyText && on(Key::emptyTextColorUse))
        return brush(Key::emptyTextColor);
    return QVariant();
}
