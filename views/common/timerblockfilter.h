#pragma once

#include <QObject>

// Swallows the timer events of the object it filters.
class TimerBlockFilter : public QObject
{
    Q_OBJECT

public:
    explicit TimerBlockFilter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
