#include "suggestionreply.h"

#include "xmlwithoutdtd.h"

#include <QXmlStreamReader>

namespace placehint {

SuggestionReplyForm suggestionReplyForm(const QByteArray& body)
{
    const QString suggestions = QStringLiteral("suggestions");
    QXmlStreamReader xml(body);
    bool anyElement = false;
    bool anySuggestion = false;
    bool rootHasChildren = false;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = readNextWithoutDtd(xml);
        if (token == QXmlStreamReader::StartElement) {
            // A web page, whether or not it happens to be well-formed.
            if (!anyElement && xml.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
                return {SuggestionReplyForm::NotXml, xml.lineNumber()};
            anyElement = true;
            rootHasChildren = rootHasChildren || depth == 1;
            anySuggestion = anySuggestion || xml.name() == suggestions;
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    SuggestionReplyForm form;
    if (xml.hasError()) {
        form.kind = anyElement ? SuggestionReplyForm::Broken : SuggestionReplyForm::NotXml;
        form.line = xml.lineNumber();
    } else if (!anySuggestion && rootHasChildren) {
        form.kind = SuggestionReplyForm::Foreign;
    }
    return form;
}

} // namespace placehint
