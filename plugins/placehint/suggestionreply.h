#pragma once

#include <QByteArray>
#include <QString>

namespace placehint {

// How the body of a successful reply reads as the service's list of suggestions.
struct SuggestionReplyForm
{
    enum Kind {
        Suggestions, // well-formed, with suggestions or none at all
        NotXml,      // HTML, JSON, plain text, an empty body: no XML element before the error,
                     // or an element named html
        Broken,      // XML that breaks off or goes wrong at `line`
        Foreign,     // well-formed XML of something else (an XHTML page, a gateway's error,
                     // a root other than the service's answer that holds no suggestion)
    };
    Kind kind = Suggestions;
    qint64 line = 0;
    // Of a foreign reply: its root element's name and text, the text simplified and short.
    QString root;
    QString text;
};

SuggestionReplyForm suggestionReplyForm(const QByteArray& body);

} // namespace placehint
