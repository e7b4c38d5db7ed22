/*
 * Builds Qt editors from a form description. Each input control maps to one EditorKind, and that
 * kind picks both a standalone editor widget for form pages and a matching delegate for grid
 * cells, so the two stay in step. Groups and form tables become grids of label-and-editor rows
 * built recursively, and each editor created is appended to the caller's list. Inputs inside a
 * dictionary table get locked editors, while the delegates carry no such lock.
 */
#include "inputcontrolwidget.h"

#include "formtablecontrol.h"
#include "globalsettings.h"
#include "groupcontrol.h"
#include "inputcontrol.h"
#include "mycombobox.h"
#include "mycombodelegate.h"
#include "mydateedit.h"
#include "mydateeditdelegate.h"
#include "myfilerefedit.h"
#include "myfilerefeditdelegate.h"
#include "myguiddelegate.h"
#include "myguidedit.h"
#include "mylineedit.h"
#include "mylineeditdelegate.h"
#include "mylineeditxquery.h"
#include "mylineeditxquerydelegate.h"
#include "myspinbox.h"
#include "myspindelegate.h"
#include "mytextedit.h"
#include "mytexteditdelegate.h"
#include "names.h"
#include "onelineedit.h"
#include "onelineeditdelegate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using Type = InputControl::InputType;

namespace {

// An empty pattern gives a default QRegExp; otherwise the input's expression is used,
// case-sensitive, in QRegExp::RegExp syntax.
QRegExp patternOf(const InputControl* input)
{
    if (input->regExp.isEmpty())
        return QRegExp();
    return QRegExp(input->regExp, Qt::CaseSensitive, QRegExp::RegExp);
}

// A dictionary is filled from its file or query and never saved: an edit
// there would only mark the document modified, whatever the editor.
bool inDictionary(const InputControl* input)
{
    const FormTableControl* table = input->parentFormTableControl();
    return table && table->ref;
}

// A one-row table takes no extra rows for additional files, so its file editors are limited to a
// single file.
bool inOneRowTable(const InputControl* input)
{
    const FormTableControl* table = input->parentFormTableControl();
    return table && table->onlyOne;
}

// A line editor with a button that would change the text: both locked.
template <typename Edit> Edit* lockable(Edit* edit, bool readOnly)
{
    // The text and the button follow the same flag.
    edit->setReadOnly(readOnly);
    edit->button()->setEnabled(!readOnly);
    return edit;
}

// The grid of a group or a page: a row per child, by the child's position, so
// a skipped nested table leaves its row empty.
QGridLayout* childGrid(AbstractControl* node, QList<QWidget*>& widgets)
{
    // The child's index is its grid row, so children of other types leave empty rows. An input
    // fills two columns (label, editor) and a group spans both.
    auto* grid = new QGridLayout;
    for (int i = 0; i < node->children.size(); ++i) {
        AbstractControl* child = node->children.at(i);
        switch (child->controlType()) {
        case AbstractControl::ControlType::Input: {
            auto* input = static_cast<InputControl*>(child);
            // The editor is made first so the label can take it as its buddy.
            QWidget* editor = InputControlWidget::createInputWidget(input);
            grid->addWidget(InputControlWidget::createInputLabel(input, editor), i, 0);
            grid->addWidget(editor, i, 1);
            widgets.append(editor);
            break;
        }
        case AbstractControl::ControlType::Group:
            // The recursion appends into the same widgets list, so the list holds nested editors
            // as well.
            grid->addWidget(
                InputControlWidget::createGroupWidget(static_cast<GroupControl*>(child), widgets), i, 0, 1, 2);
            break;
        default:
            break;
        }
    }
    return grid;
}

} // namespace

// The kind depends on the input type only, plus the extended flag for selects and spellCheck for
// every type not listed, which falls back to text.
InputControlWidget::EditorKind InputControlWidget::editorKind(const InputControl* input)
{
    switch (input->inputType) {
    case Type::Integer:
    case Type::Float:
        return EditorKind::Number;
    case Type::Date:
        return EditorKind::Date;
    case Type::MultiText:
        return EditorKind::MultiLineText;
    case Type::Guid:
        return EditorKind::Guid;
    case Type::Select:
        return input->extended ? EditorKind::SuggestingSelect : EditorKind::Select;
    case Type::FileRef:
        return EditorKind::File;
    case Type::XQuery:
        return EditorKind::Query;
    default:
        return input->spellCheck ? EditorKind::SpelledText : EditorKind::Text;
    }
}

QList<InputControlWidget::EditorKind> InputControlWidget::editorKinds()
{
    QList<EditorKind> kinds;
    // Lists every kind below Count, in enum order.
    for (int k = 0; k < int(EditorKind::Count); ++k)
        kinds.append(EditorKind(k));
    return kinds;
}

QWidget* InputControlWidget::createInputWidget(InputControl* input)
{
    QWidget* editor = nullptr;
    // Only inputs inside a dictionary get locked editors.
    const bool readOnly = inDictionary(input);
    switch (editorKind(input)) {
    case EditorKind::Number: {
        auto* spin = new MySpinBox(input->decimals);
        spin->setMinimum(input->minValue);
        spin->setMaximum(input->maxValue);
        spin->setReadOnly(readOnly);
        editor = spin;
        break;
    }
    case EditorKind::Date:
        editor = lockable(new MyDateEdit, readOnly);
        break;
    case EditorKind::MultiLineText: {
        auto* text = new MyTextEdit;
        text->setReadOnly(readOnly);
        editor = text;
        break;
    }
    case EditorKind::Guid:
        editor = lockable(new MyGuidEdit, readOnly);
        break;
    case EditorKind::Select:
    case EditorKind::SuggestingSelect: {
        auto* combo = new MyComboBox;
        combo->setKeyColumn(input->foreignKeyColumn);
        // The key column is set either way; behavDisplayUserData decides whether the combo shows
        // the display column or the key itself.
        combo->setModelColumn(
            gst[Key::behavDisplayUserData].toBool() ? input->foreignDisplayColumn : input->foreignKeyColumn);
        // A combo box cannot be read-only; a disabled one still shows its choice.
        combo->setEnabled(!readOnly);
        editor = combo;
        break;
    }
    case EditorKind::File: {
        auto* file = new MyFileRefEdit;
        // One-row tables limit the file editor to one file, matching appendExtraFiles, which adds
        // no rows there.
        file->singleFile = inOneRowTable(input);
        editor = lockable(file, readOnly);
        break;
    }
    case EditorKind::Query: {
        // The query editor gets the input's source and pattern, and the input's tip serves as its
        // pattern hint.
        auto* query = new MyLineEditXQuery(input->source, patternOf(input));
        query->setPatternHint(input->tip);
        editor = lockable(query, readOnly);
        break;
    }
    case EditorKind::SpelledText: {
        auto* line = new OneLineEdit;
        line->setReadOnly(readOnly);
        editor = line;
        break;
    }
    case EditorKind::Text:
    // Count is not a real kind; it is handled like Text so that every enum value leaves editor
    // non-null.
    case EditorKind::Count: {
        auto* line = new MyLineEdit(patternOf(input));
        line->setPatternHint(input->tip);
        line->setReadOnly(readOnly);
        editor = line;
        break;
    }
    }
    // The editor's object name is the input's name.
    editor->setObjectName(input->name);
    editor->setToolTip(input->tip);
    return editor;
}

QWidget* InputControlWidget::createInputLabel(InputControl* input, QWidget* buddy)
{
    // The label is the input's label text with a colon appended; the buddy link lets the label's
    // shortcut focus the editor.
    auto* label = new QLabel(input->labelText(true) + QLatin1Char(':'));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QWidget* InputControlWidget::createGroupWidget(GroupControl* group, QList<QWidget*>& widgets)
{
    auto* box = new QGroupBox(group->labelText(true));
    box->setToolTip(group->tip);
    box->setLayout(childGrid(group, widgets));
    return box;
}

QWidget* InputControlWidget::createFormTableWidget(FormTableControl* table, QList<QWidget*>& widgets)
{
    auto* page = new QWidget;
    QGridLayout* grid = childGrid(table, widgets);
    // A stretch row below the last child keeps the rows packed at the top of the page.
    grid->setRowStretch(grid->rowCount(), 1);
    page->setLayout(grid);
    return page;
}

// Mirrors createInputWidget kind for kind, but sets no read-only lock.
QAbstractItemDelegate* InputControlWidget::createInputDelegate(InputControl* input)
{
    switch (editorKind(input)) {
    case EditorKind::Number: {
        auto* spin = new MySpinDelegate(input->decimals);
        spin->setMinimum(input->minValue);
        spin->setMaximum(input->maxValue);
        return spin;
    }
    case EditorKind::Date:
        return new MyDateEditDelegate;
    case EditorKind::MultiLineText:
        return new MyTextEditDelegate;
    case EditorKind::Guid:
        return new MyGuidDelegate;
    case EditorKind::Select:
    case EditorKind::SuggestingSelect: {
        // Unlike the widget, the combo delegate gets both the key and display columns, the
        // extended flag, and the external and filter columns.
        auto* combo = new MyComboDelegate;
        combo->keyColumn = input->foreignKeyColumn;
        combo->displayColumn = input->foreignDisplayColumn;
        combo->extended = input->extended;
        combo->externalColumn = input->externalColumn;
        combo->filterColumn = input->filterColumn;
        return combo;
    }
    case EditorKind::File: {
        auto* file = new MyFileRefEditDelegate;
        file->singleFile = inOneRowTable(input);
        return file;
    }
    case EditorKind::Query: {
        auto* query = new MyLineEditXQueryDelegate(input->source, patternOf(input));
        query->setPatternHint(input->tip);
        return query;
    }
    case EditorKind::SpelledText:
        return new OneLineEditDelegate;
    case EditorKind::Text:
    // Text and Count leave the switch and share the line delegate below.
    case EditorKind::Count:
        break;
    }
    // A line delegate with the input's pattern, and its tip as the pattern hint.
    auto* line = new MyLineEditDelegate(patternOf(input));
    line->setPatternHint(input->tip);
    return line;
}
