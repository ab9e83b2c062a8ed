#pragma once

#include <QObject>

// An event filter that, while enabled, swallows the presses of one key (the Return key when made by
// a panel that must not let Return close its dialog).
class CCmnKeyEventEater : public QObject
{
    Q_OBJECT
public:
    explicit CCmnKeyEventEater(QObject* parent = nullptr, int key = Qt::Key_Return);

    void SetEnabled(bool enabled) { this->enabled = enabled; }
    bool IsEnabled() const { return enabled; }
    int Key() const { return key; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int key;
    bool enabled = false;
};
