// Lets the user pick a key by pressing it: while `isRecording` is set (by the caller, or back to
// false by the recorder after a key) an invisible capture view holds the keyboard focus, and the
// next key press is reported as its macOS virtual key code and display name. Draws nothing; the
// settings screen places it and keeps `isRecording` in step through recordingChanged().
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class KeyCaptureView;

class KeyRecorderView : public QWidget {
    Q_OBJECT
public:
    using OnKeyRecorded = std::function<void(uint16_t code, const QString& name)>;
    explicit KeyRecorderView(OnKeyRecorded onKeyRecorded, QWidget* parent = nullptr);

    bool isRecording() const { return isRecording_; }
    // The binding's write: marks the capture view and, when true, asks for the focus on the next
    // turn of the event loop.
    void setRecording(bool recording);
    KeyCaptureView* captureView() const { return capture_; }

    // The name of a key code: the name table, else "Key <code>".
    static QString keyName(uint16_t code);

signals:
    void recordingChanged(bool recording);

private:
    void keyDown(uint16_t code);

    OnKeyRecorded onKeyRecorded_;
    KeyCaptureView* capture_;
    bool isRecording_ = false;
};
