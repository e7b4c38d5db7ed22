/*
 * Declares the delegate for attachment file cells, whose editor copies the chosen files and hands
 * on those beyond the first.
 */
#pragma once

#include <QStringList>
#include "inputdelegate.h"

class MyFileRefEditDelegate : public InputDelegate
{
    Q_OBJECT

public:
    explicit MyFileRefEditDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool eventFilter(QObject* object, QEvent* event) override;

    /* Copied into each editor when it is created, so a change reaches only editors made
       afterwards. */
    bool singleFile = false;

signals:
    void hasExtraFiles(QStringList extraFiles);
};
