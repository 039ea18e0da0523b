// The first-run screen shown while neither Full Disk Access was found nor onboarding was completed:
// an emblem with a pulsing glow, three steps that light up in turn, and three buttons. "Open
// System Settings" opens the Full Disk Access list and reveals the installed app; "I've Granted
// Access" ends onboarding 0.5 s later, "Continue without Full Disk Access" at once, by setting the
// binding to true (it never sets it to false). Delays run on Clock::shared() with this view as
// their context, so they go with it. Created by TarnbyApp as the window's whole content.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

class AnimatedValue;
class PaintedButton;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Tarnby");
    static inline const QString kSubtitle = QStringLiteral("needs Full Disk Access to scan your entire drive");
    static inline const QString kOpenSettings = QStringLiteral("Open System Settings");
    static inline const QString kGranted = QStringLiteral("I've Granted Access");
    static inline const QString kContinue = QStringLiteral("Continue without Full Disk Access");
    static inline const std::string kInstalledApp = "/Applications/Tarnby.app";
    static constexpr double kCheckSeconds = 0.5;

    // `setHasFullDiskAccess(true)` is the binding's setter.
    explicit OnboardingView(std::function<void(bool)> setHasFullDiskAccess, QWidget* parent = nullptr);

    bool animateIn() const { return animateIn_; }
    bool pulseGlow() const { return pulseGlow_; }
    int currentStep() const { return currentStep_; }
    bool isCheckingAccess() const { return isCheckingAccess_; }
    // Step rows 0…2 light up while currentStep reaches them; connector i with row i + 1.
    bool isStepHighlighted(int row) const { return currentStep_ >= row; }

    PaintedButton* openSettingsButton() const { return openSettings_; }
    PaintedButton* grantedButton() const { return granted_; }
    PaintedButton* continueButton() const { return continue_; }

    // Shows the screen as it stands `seconds` after it came on screen (screenshots).
    void freezeAt(double seconds);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    struct Geometry {
        QRectF emblem;    // 160 square
        QRectF title;
        QRectF subtitle;
        QRectF card;
        std::array<QRectF, 3> rows;
        std::array<QRectF, 2> connectors;
        QRectF openSettings, granted, continueButton;
    };
    Geometry geometry() const;
    void appear();
    void setCurrentStep(int step, double response);
    void openSettings();
    void checkAccessAndProceed();
    void paintStep(QPainter& p, int index, const QRectF& r) const;

    std::function<void(bool)> setHasFullDiskAccess_;
    bool appeared_ = false;
    bool animateIn_ = false;
    bool pulseGlow_ = false;
    int currentStep_ = 0;
    bool isCheckingAccess_ = false;

    AnimatedValue* entrance_;
    AnimatedValue* glow_;
    AnimatedValue* spin_;
    std::array<AnimatedValue*, 3> highlight_;
    PaintedButton* openSettings_;
    PaintedButton* granted_;
    PaintedButton* continue_;
};
