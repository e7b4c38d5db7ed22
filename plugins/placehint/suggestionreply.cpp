/*
 * Classifies a reply body in one streaming pass over its XML. The pass notes the first element's
 * name, whether the root has child elements, whether any element is named "suggestions", and up to
 * maxText + 1 characters of text. The kind is then chosen from these notes and from any parse
 * error.
 */
#include "suggestionreply.h"

#include "xmlwithoutdtd.h"

#include <QXmlStreamReader>

namespace placehint {

SuggestionReplyForm suggestionReplyForm(const QByteArray& body)
{
    const QString suggestions = QStringLiteral("suggestions");
    // The element the service answers with, empty when nothing matched.
    const QString answer = QStringLiteral("SuggestionsResponse");
    // Enough of a refusal's text to tell the user what it says.
    const int maxText = 200;
    QXmlStreamReader xml(body);
    bool anyElement = false;
    bool anySuggestion = false;
    bool rootHasChildren = false;
    QString root;
    QString text;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = readNextWithoutDtd(xml);
        if (token == QXmlStreamReader::StartElement) {
            // A web page, whether or not it happens to be well-formed.
            if (!anyElement && xml.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
                return {SuggestionReplyForm::NotXml, xml.lineNumber(), QString(), QString()};
            if (!anyElement)
                root = xml.name().toString();
            anyElement = true;
            // depth is 1 while inside the root, so a start element at that depth is a child of the
            // root.
            rootHasChildren = rootHasChildren || depth == 1;
            anySuggestion = anySuggestion || xml.name() == suggestions;
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters && text.size() <= maxText) {
            // Only what still fits under maxText + 1 characters is added, so the later check can
            // tell the text was longer. For example, with 195 characters taken, at most 6 more are
            // added.
            text += xml.text().left(maxText + 1 - text.size());
        }
    }
    SuggestionReplyForm form;
    if (xml.hasError()) {
        form.kind = anyElement ? SuggestionReplyForm::Broken : SuggestionReplyForm::NotXml;
        form.line = xml.lineNumber();
    } else if (!anySuggestion && (rootHasChildren || root != answer)) {
        form.kind = SuggestionReplyForm::Foreign;
        form.root = root;
        form.text = text.simplified();
        if (form.text.size() > maxText)
            form.text = form.text.left(maxText) + QStringLiteral("…");
    }
    return form;
}

} // namespace placehint
