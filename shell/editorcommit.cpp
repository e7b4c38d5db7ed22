#include "editorcommit.h"

#include <QAbstractItemView>
#include <QApplication>

EditorCommit::EditorCommit(bool take)
{
    QWidget* focused = take ? QApplication::focusWidget() : nullptr;
    if (!focused)
        return;
    m_focus = focused;
    // A cell editor goes when it commits: the focus goes back to its grid.
    for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (view && view->viewport()->isAncestorOf(focused)) {
            m_view = view;
            m_cell = view->currentIndex();
            break;
        }
    }
    focused->clearFocus();
}

EditorCommit::~EditorCommit()
{
    // Something that took the focus meanwhile (a dialog, a new page) keeps it.
    if (QApplication::focusWidget())
        return;
    if (m_view) {
        if (!m_view->isVisible())
            return;
        if (m_cell.isValid() && m_view->currentIndex() != m_cell)
            m_view->setCurrentIndex(m_cell);
        m_view->setFocus(m_reason);
        return;
    }
    if (m_focus && m_focus->isVisible())
        m_focus->setFocus(m_reason);
}
