// What the scanner shows when a scan failed: a warning symbol, "Scan Failed", the failure's
// sentence (wrapped, at most 360 wide) and a Try Again button whose action the screen supplies,
// centred in the space given. Draws no background.
#pragma once

#include <QWidget>
#include <functional>

class PlainSymbolButton;
class QLabel;

class ScanErrorView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Scan Failed";
    static constexpr const char* kRetry = "Try Again";
    static constexpr int kMessageWidth = 360;

    ScanErrorView(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);

    QString message() const;
    PlainSymbolButton* retryButton() const { return retry_; }
    QLabel* messageLabel() const { return message_; }

private:
    QLabel* message_;
    PlainSymbolButton* retry_;
};
