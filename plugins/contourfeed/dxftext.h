#pragma once

#include <QString>

class QTextCodec;

// The DXF control codes of a TEXT or ATTRIB string: %%d, %%p and %%c, %%nnn as the byte nnn in
// `codec`, and \U+XXXX, which writers of R12 to R2004 files put for a character their code page
// lacks (Cyrillic saved on a Western system).
QString decodeDxfText(const QString& text, QTextCodec* codec);

// The plain text of an MTEXT string: its formatting codes (fonts, heights, colours, stacking,
// braces) dropped, its paragraph and column breaks turned into blanks, \U+XXXX and the
// escaped \, { and } read as the characters; then the codes of decodeDxfText.
QString mtextPlainText(const QString& text, QTextCodec* codec);
