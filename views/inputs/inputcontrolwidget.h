#pragma once

#include <QList>

class FormTableControl;
class GroupControl;
class InputControl;
class QAbstractItemDelegate;
class QWidget;

// The one place that knows which editor and which delegate belong to an input
// kind: the editors and labels of a form page, its group boxes and the page
// itself, and the delegate of a grid column. Every object returned is new,
// without parent, and belongs to the caller.
class InputControlWidget
{
public:
    // The editors the factory makes: one editor and one delegate each. Both
    // factory functions choose by it, and a test that walks the list meets a
    // kind the day it is added.
    enum class EditorKind {
        Text,
        SpelledText,
        MultiLineText,
        Number,
        Date,
        Guid,
        Select,
        SuggestingSelect,
        File,
        Query,
        Count
    };
    static EditorKind editorKind(const InputControl* input);
    static QList<EditorKind> editorKinds();

    static QWidget* createInputWidget(InputControl* input);
    static QWidget* createInputLabel(InputControl* input, QWidget* buddy);
    // Editors are appended to widgets in column order.
    static QWidget* createGroupWidget(GroupControl* group, QList<QWidget*>& widgets);
    static QWidget* createFormTableWidget(FormTableControl* table, QList<QWidget*>& widgets);
    static QAbstractItemDelegate* createInputDelegate(InputControl* input);
};
