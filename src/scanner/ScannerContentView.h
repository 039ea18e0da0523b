// The Space Scanner screen, made by the main window's module switch with the window's one scan
// view model. Shows one presentation picked from the scan state: the volume picker while idle, the
// live phase while a scan runs, the results once it completed, the error view after a failure. A
// staging verdict other than safe from the folder list shows as a toast over the screen.
#pragma once

#include "foundation/SafetyChecker.h"

#include <QWidget>

class ResultToastModifier;
class ScanViewModel;

class ScannerContentView : public QWidget {
    Q_OBJECT
public:
    enum class Presentation { picker, scanning, completed, error };

    explicit ScannerContentView(ScanViewModel& viewModel, QWidget* parent = nullptr);

    Presentation presentation() const { return presentation_; }
    QWidget* presentationView() const { return current_; }
    ResultToastModifier* toast() const { return toast_; }

    static Presentation presentationFor(const ScanViewModel& viewModel);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    void follow();
    void placePresentation();
    void showVerdict(const SafetyChecker::SafetyLevel& verdict);

    ScanViewModel& viewModel_;
    Presentation presentation_ = Presentation::picker;
    QString errorShown_;
    QWidget* current_ = nullptr;
    QWidget* content_;
    ResultToastModifier* toast_;
};
