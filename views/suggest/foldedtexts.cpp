#include "foldedtexts.h"

FoldedTexts* FoldedTexts::of(QAbstractItemModel* model)
{
    if (!model)
        return nullptr;
    if (auto* texts = model->findChild<FoldedTexts*>(QString(), Qt::FindDirectChildrenOnly))
        return texts;
    return new FoldedTexts(model);
}

FoldedTexts::FoldedTexts(QAbstractItemModel* model)
    : QObject(model)
{
    // Before the change: a list filtering the changed rows must not find the old texts.
    beforeChange(model, this, &FoldedTexts::drop);
}

void FoldedTexts::keep(int column, int role, const QVector<QString>& texts)
{
    QVector<QString>& kept = m_texts[{ column, role }];
    if (texts.size() > kept.size())
        kept = texts;
}

void FoldedTexts::drop()
{
    m_texts.clear();
}
