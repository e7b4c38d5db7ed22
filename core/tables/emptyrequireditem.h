#pragma once

#include <QHash>
#include <QList>
#include <QString>

class AbstractControl;
class QTextStream;

// The groups, columns and nested form tables of one form table, marked with
// what is filled in the row being examined, to tell which items that row still
// needs and which exclusive items it fills together.
class EmptyRequiredItem
{
public:
    EmptyRequiredItem(AbstractControl* control, AbstractControl* tableControl);
    ~EmptyRequiredItem();
    EmptyRequiredItem(const EmptyRequiredItem&) = delete;
    EmptyRequiredItem& operator=(const EmptyRequiredItem&) = delete;

    void resetEmpty();
    void setNotEmpty();
    void setNotEmptyChild(const QString& name);
    // The item of that very definition node: names need not be unique, or given.
    void setNotEmptyChild(const AbstractControl* childControl);
    EmptyRequiredItem* findChild(const QString& name);
    bool isRequired() const;
    bool isRequiredChild(const QString& name);
    EmptyRequiredItem* findFirstEmptyRequiredChild();
    void findExclusiveFilledChildren(QList<EmptyRequiredItem*>& list);
    void printPropsGrouped(QTextStream& stream) const;

    QList<EmptyRequiredItem*> children;
    EmptyRequiredItem* parent = nullptr;
    AbstractControl* control;
    bool empty = true;

private:
    bool setNotEmptyChildNamed(const QString& name);
    void printProps(QTextStream& stream, int depth) const;

    // Every item below the root by its definition node; kept by the root only.
    QHash<const AbstractControl*, EmptyRequiredItem*> m_itemByControl;
};
