/*
 * Copies each value of a settings group to or from a dialog's descendant widgets. A widget is
 * found by the value's key plus a suffix, and the value's stored type picks the widget kind. A key
 * whose value has any other type is never bound. Each direction collects the keys it bound and
 * ends with one warning listing the group's keys that were neither bound nor skipped. readWidget
 * overwrites values in place with the widget's data, keeping each value's type. writeWidget only
 * changes widgets.
 */
#include "settingswidget.h"

#include "helpers.h"
#include "settingsgroup.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>

namespace {

const QString boxSuffix = QStringLiteral("Box");
const QString comboSuffix = QStringLiteral("Combo");
const QString spinSuffix = QStringLiteral("Spin");
const QString editSuffix = QStringLiteral("Edit");
const QString alphaSpinSuffix = QStringLiteral("AlphaSpin");

// findChild searches all descendants by object name, so key "grid" with suffix "Box" looks for
// "gridBox". It gives null when no child of type T has that name.
template <typename T> T* keyWidget(QWidget* widget, const QString& key, const QString& suffix)
{
    return widget->findChild<T*>(key + suffix);
}

// A developer's hint that a dialog lacks a widget for a key; the user sees nothing.
void reportUnbound(
    const QString& text, const SettingsGroup& group, const QSet<QString>& bound, const QSet<QString>& skip)
{
    // A name in keys with no entry in values can never be bound, so it is always reported unless
    // it is in skip.
    const QSet<QString> remaining = group.keys - bound - skip;
    if (!remaining.isEmpty())
        qWarning() << text << group.name << QStringLiteral("остались необработанные настройки:") << remaining;
}

// Clamps a stored index into the combo's range. With count 3, a value of 5 gives 2 and a value of
// -1 gives 0. An empty combo always gets 0.
int comboIndexFor(int value, int count)
{
    if (value >= 1 && value <= count - 1)
        return value;
    if (value > count - 1 && count > 0)
        return count - 1;
    return 0;
}

} // namespace

void SettingsWidget::readWidget(SettingsGroup& group, QWidget* widget, const QSet<QString>& skip)
{
    QSet<QString> bound;
    for (auto it = group.values.begin(); it != group.values.end(); ++it) {
        const QString& key = it.key();
        QVariant& value = it.value();
        switch (value.userType()) {
        case QMetaType::Bool:
            if (auto* box = keyWidget<QCheckBox>(widget, key, boxSuffix)) {
                value = box->isChecked();
                bound.insert(key);
            }
            break;
        case QMetaType::Int: {
            auto* combo = keyWidget<QComboBox>(widget, key, comboSuffix);
            auto* spin = keyWidget<QSpinBox>(widget, key, spinSuffix);
            // When a key has both a combo and a spin box, the spin box is read last and its value
            // wins.
            if (combo)
                value = combo->currentIndex();
            if (spin)
                value = spin->value();
            if (combo || spin)
                bound.insert(key);
            break;
        }
        case QMetaType::QString:
            if (auto* edit = keyWidget<QLineEdit>(widget, key, editSuffix)) {
                value = edit->text();
                bound.insert(key);
            }
            break;
        case QMetaType::QColor:
            // The dialog's colour and opacity controls keep the chosen colour in the palette.
            if (auto* edit = keyWidget<QLineEdit>(widget, key, editSuffix)) {
                // The stored colour takes its alpha from this brush too; the AlphaSpin box is not
                // read here.
                value = edit->palette().brush(QPalette::Base).color();
                bound.insert(key);
            }
            break;
        default:
            break;
        }
    }
    reportUnbound(QStringLiteral("При чтении с виджета для группы:"), group, bound, skip);
}

void SettingsWidget::writeWidget(const SettingsGroup& group, QWidget* widget, const QSet<QString>& skip)
{
    QSet<QString> bound;
    for (auto it = group.values.constBegin(); it != group.values.constEnd(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        switch (value.userType()) {
        case QMetaType::Bool:
            if (auto* box = keyWidget<QCheckBox>(widget, key, boxSuffix)) {
                box->setChecked(value.toBool());
                bound.insert(key);
            }
            break;
        case QMetaType::Int: {
            auto* combo = keyWidget<QComboBox>(widget, key, comboSuffix);
            auto* spin = keyWidget<QSpinBox>(widget, key, spinSuffix);
            // The index is clamped so that a stale stored value still selects an existing item.
            if (combo)
                combo->setCurrentIndex(comboIndexFor(value.toInt(), combo->count()));
            if (spin)
                spin->setValue(value.toInt());
            if (combo || spin)
                bound.insert(key);
            break;
        }
        case QMetaType::QString:
            if (auto* edit = keyWidget<QLineEdit>(widget, key, editSuffix)) {
                edit->setText(value.toString());
                bound.insert(key);
            }
            break;
        case QMetaType::QColor:
            if (auto* edit = keyWidget<QLineEdit>(widget, key, editSuffix)) {
                const QColor color = value.value<QColor>();
                // A fresh palette starts from the application default, so any other palette change
                // on the edit is reset.
                QPalette palette;
                palette.setBrush(QPalette::Base, QBrush(color));
                edit->setPalette(palette);
                // The opacity box is optional. It shows alphaF scaled to percent, so an alphaF of
                // 0.5 shows 50.
                if (auto* alpha = keyWidget<QSpinBox>(widget, key, alphaSpinSuffix))
                    alpha->setValue(static_cast<int>(roundToDecimals(color.alphaF() * 100, 0)));
                bound.insert(key);
            }
            break;
        default:
            break;
        }
    }
    reportUnbound(QStringLiteral("При записи на виджет для группы:"), group, bound, skip);
}
