#pragma once

#include <QObject>

class SuggestCompletion;

// On the combo box: the arrow and page keys open the suggestion pop-up
// instead of stepping through the dictionary.
class SuggestEditorEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit SuggestEditorEventFilter(SuggestCompletion* completion);

    bool eventFilter(QObject* object, QEvent* event) override;

    SuggestCompletion* completion;
};
