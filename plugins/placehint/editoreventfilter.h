#pragma once

#include <QObject>

namespace placehint {

class SuggestCompletion;

// Reopens the suggestions from the address field with the list keys.
class EditorEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit EditorEventFilter(SuggestCompletion* completion);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    SuggestCompletion* completion;
};

} // namespace placehint
