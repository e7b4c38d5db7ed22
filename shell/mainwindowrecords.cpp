// The record commands: whichever road runs one, the keyboard follows the record.
#include "mainwindow.h"

#include "myformview.h"
#include "mytableeditor.h"
#include "mytableview.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSplitter>

namespace {

// The form or grid of the shown page that holds the widget; none for any other place.
QWidget* shownViewOf(const QSplitter* splitter, const QWidget* widget)
{
    for (int i = 0; widget && splitter && i < splitter->count(); ++i) {
        QWidget* view = splitter->widget(i);
        if (widget == view || view->isAncestorOf(widget))
            return view;
    }
    return nullptr;
}

bool takesKeyboard(const QWidget* field)
{
    return field && field->isEnabled() && !field->isHidden() && (field->focusPolicy() & Qt::TabFocus);
}

// The form's field of the column, or the next one that can take the keyboard.
QWidget* fieldOfColumn(const MyFormView* form, int column)
{
    const QList<QWidget*>& fields = form->widgets();
    for (int c = qMax(0, column); c < fields.size(); ++c) {
        if (takesKeyboard(fields.at(c)))
            return fields.at(c);
    }
    return nullptr;
}

} // namespace

const QVector<MainWindow::RecordCommand>& MainWindow::recordCommands()
{
    static const QVector<RecordCommand> commands = {
        { "add", &MainWindow::insertRowAction, &MyTableEditor::insertRowAfterCurrent },
        { "first", &MainWindow::firstAction, &MyTableEditor::toFirst },
        { "previous", &MainWindow::previousAction, &MyTableEditor::toPrevious },
        { "next", &MainWindow::nextAction, &MyTableEditor::toNext },
        { "last", &MainWindow::lastAction, &MyTableEditor::toLast },
    };
    return commands;
}

void MainWindow::runRecordCommand(void (MyTableEditor::*run)())
{
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QWidget* shown = shownViewOf(splitter, focused);
    // Leaving the form's field commits what is typed there before the record changes;
    // a grid's open editor commits as its cell stops being current.
    if (focused && isInMyFormView(focused))
        focused->clearFocus();
    int before = -1;
    tableEditor->getCurrentRowColumn(&before, nullptr);
    (tableEditor->*run)();
    int after = -1;
    tableEditor->getCurrentRowColumn(&after, nullptr);
    const bool anotherRecord = after != before;
    // A pop-up of the field belongs to the record left; left open, it takes the keys
    // meant for this one.
    if (anotherRecord) {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    keyboardToRecord(shown, anotherRecord);
    // No record to go to: the keyboard stays where it was.
    if (!QApplication::focusWidget() && focused && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
}

// The keyboard goes to the field of the current column in the record now shown, in the
// view that had it, else in the first view of the page; on another record as Tab brings
// it, its text selected to be typed over. A new page takes the focus for itself, and
// the form's frame has no use for keys: what is typed next would be lost.
void MainWindow::keyboardToRecord(QWidget* shownBefore, bool anotherRecord)
{
    QWidget* focused = QApplication::focusWidget();
    // A dialog or another window that took the keyboard meanwhile keeps it.
    if (QApplication::activeModalWidget() || (focused && focused->window() != window()))
        return;
    if (getStackWidgetPage() != EditorViewsPage || !splitter || splitter->count() == 0)
        return;
    int row = -1;
    int column = -1;
    if (!tableEditor->getCurrentRowColumn(&row, &column))
        return;
    const Qt::FocusReason reason = anotherRecord ? Qt::TabFocusReason : Qt::OtherFocusReason;
    QWidget* view = shownBefore && splitter->indexOf(shownBefore) >= 0 ? shownBefore : splitter->widget(0);
    if (auto* form = qobject_cast<MyFormView*>(view)) {
        QWidget* field = fieldOfColumn(form, column);
        if (!field)
            return;
        if (focused && (focused == field || field->isAncestorOf(focused))) {
            if (!anotherRecord)
                return;
            // Focus it already has brings no selection: it comes again.
            focused->clearFocus();
        }
        field->setFocus(reason);
        form->ensureWidgetVisible(field);
        return;
    }
    if (auto* grid = qobject_cast<MyTableView*>(view)) {
        grid->scrollTo(grid->currentIndex());
        if (!focused || (focused != grid && !grid->isAncestorOf(focused)))
            grid->setFocus(reason);
    }
}
