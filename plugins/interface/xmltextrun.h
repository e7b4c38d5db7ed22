#pragma once

#include <QString>
#include <QStringRef>
#include <QXmlStreamReader>

// The text a reader of data takes between two tags. Qt's reader hands such a text over in
// pieces where a CDATA section or a comment breaks it; the pieces are one text, and a text
// after a tag starts afresh.
class XmlTextRun
{
public:
    // Called with every token: a tag ends the run.
    void follow(QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement)
            m_inRun = false;
    }

    // The piece of a character token: it replaces text when it starts a run, else it joins it.
    void take(QString& text, const QStringRef& piece)
    {
        if (m_inRun)
            text += piece;
        else
            text = piece.toString();
        m_inRun = true;
    }

private:
    bool m_inRun = false;
};
