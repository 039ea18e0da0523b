// The invisible view that takes the keyboard focus for a KeyRecorderView: while recording is
// active it hands each key press's virtual key code to its callback and lets it go no further;
// otherwise key presses travel on to its parent as usual. Owned by its KeyRecorderView.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class KeyCaptureView : public QWidget {
    Q_OBJECT
public:
    explicit KeyCaptureView(QWidget* parent = nullptr);

    std::function<void(uint16_t)> onKeyDown;
    bool isRecordingActive = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
};
