#pragma once

#include <QObject>

class SuggestCompletion;

// On the combo box: the arrow and page keys open the suggestion pop-up
// instead of stepping through the dictionary, and the pop-up closes when the
// combo box does or the keyboard leaves it.
class SuggestEditorEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit SuggestEditorEventFilter(SuggestCompletion* completion);

    bool eventFilter(QObject* object, QEvent* event) override;

    SuggestCompletion* completion;
};
