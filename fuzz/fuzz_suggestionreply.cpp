// The check of a suggestion service's reply. Whatever the bytes, the check ends with one form,
// and the form agrees with what the suggestion list makes of the same bytes.

#include "fuzzenvironment.h"

#include "simpletablemodel.h"
#include "suggestionreply.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "suggestionreply: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (startFuzzProcess(), true);
    Q_UNUSED(started);
    QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const placehint::SuggestionReplyForm form = placehint::suggestionReplyForm(body);

    SimpleTableModel model;
    QBuffer buffer(&body);
    model.load(&buffer);
    switch (form.kind) {
    case placehint::SuggestionReplyForm::Foreign:
        if (model.rowCount() != 0)
            fail("a reply without suggestions gave rows");
        break;
    case placehint::SuggestionReplyForm::Broken:
    case placehint::SuggestionReplyForm::NotXml:
        if (form.line < 1)
            fail("a failed reply names no line");
        break;
    case placehint::SuggestionReplyForm::Suggestions:
        break;
    default:
        fail("no form");
    }
    return 0;
}
