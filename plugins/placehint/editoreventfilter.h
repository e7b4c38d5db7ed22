#pragma once

#include <QObject>

namespace placehint {

class AddressCompletion;

// Reopens the suggestions from the address field with the list keys.
class EditorEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit EditorEventFilter(AddressCompletion* completion);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    AddressCompletion* completion;
};

} // namespace placehint
