// The Health Check module's screen: starts the six-area check of HealthScoreService, follows it
// (a gauge filling step by step over a checklist of the areas) and then shows the result (gauge,
// verdict, change, summary, one card per area, tips that open the module that helps) above the
// report history; before any check an introduction of the six areas with a pulsing button. Holds
// nothing of the check: it draws what the service publishes. The main window creates it each time
// the module is shown; `selectMode` switches the window to another module (the tips call it).
#pragma once

#include "foundation/AppMode.h"
#include "healthcheck/HealthScoreService.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class AnimatedValue;
class HeaderStat;
class QGridLayout;
class HealthReportsSection;
class HealthStepLabel;
class ModuleHeader;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SpeedometerGauge;
class SpinnerView;
class TextBlock;

// One area of the running check: pending, current (a spinner) or done (its detail and points).
// After its first state every change springs: colours move over, the spinner fades, the result
// group grows in from 0.8 of its size as it fades in.
class HealthChecklistRow : public QWidget {
    Q_OBJECT
public:
    enum class State { pending, current, done };
    HealthChecklistRow(const QString& name, QWidget* parent = nullptr);

    void set(State state, const std::optional<HealthScoreService::Component>& component);
    State state() const { return state_; }
    const QString& name() const { return name_; }
    // The points text ("22/30") and its colour when done.
    QString pointsText() const;
    QColor pointsColor() const;
    // How the result group is drawn at this moment of its entrance.
    double resultScale() const;
    double resultOpacity() const;
    SpinnerView* spinner() const { return spinner_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString name_;
    State state_ = State::pending;
    std::optional<HealthScoreService::Component> component_;
    SpinnerView* spinner_;
    bool placed_ = false;
    // How far the row looks current and done, 0…1 each; the rest is pending.
    AnimatedValue* current_;
    AnimatedValue* done_;
};

// A tip of the result: its tile, title and detail on a tinted row; grows under the pointer.
class HealthTipButton : public QAbstractButton {
    Q_OBJECT
public:
    HealthTipButton(const HealthScoreService::Tip& tip, QWidget* parent = nullptr);
    const HealthScoreService::Tip& tip() const { return tip_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void paintLabel(QPainter& painter) const;
    HealthScoreService::Tip tip_;
};

class HealthCheckView : public QWidget {
    Q_OBJECT
public:
    struct Area {
        QString name;
        QString blurb;
    };
    static const std::array<Area, 6>& areas();

    static inline const QString kTitle = QStringLiteral("Health Check");
    static inline const QString kSubtitle =
        QStringLiteral("One scan rates your Mac across six areas — tune up to reach TURBO.");
    static inline const QString kCheckNow = QStringLiteral("Check Now");
    static inline const QString kCheckAgain = QStringLiteral("Check Again");
    static inline const QString kGaugeIcon = QStringLiteral("gauge.with.needle.fill");
    static inline const QString kLastCheckPrefix = QStringLiteral("last check ");
    static inline const QString kIntroTitle = QStringLiteral("How healthy is your Mac?");
    static inline const QString kIntroText =
        QStringLiteral("Six quick checks, one score. Everything runs on your Mac — nothing is sent anywhere.");
    static inline const QString kCheckMyMac = QStringLiteral("Check My Mac");
    static inline const QString kCheckedPrefix = QStringLiteral("Checked ");
    static inline const QString kTipsTitle = QStringLiteral("Boost your score");
    static inline const QString kAllGood =
        QStringLiteral("Every area looks great. Keep up the regular cleanups to stay in the turbo zone.");
    static inline const QString kGainsPrefix = QStringLiteral("Biggest gains: ");
    static inline const QString kGainsSuffix =
        QStringLiteral(". Fix the recommendations below and check again to watch the needle climb.");
    static inline const QString kDeltaSuffix = QStringLiteral(" since last check");

    enum class State { intro, scanning, result };

    HealthCheckView(HealthScoreService& service, std::function<void(AppMode)> selectMode, QWidget* parent = nullptr);
    ~HealthCheckView() override;

    // Starts a check (the header button and the intro's button); the screen does not wait for it.
    void startCheck();

    // The summary sentence of a result: the weak areas by name, in order, or praise.
    static QString scoreSummary(const std::vector<HealthScoreService::Component>& components);
    // "+5 since last check", "-3 since last check"; empty for none or 0.
    static QString deltaText(std::optional<int64_t> delta);

    // What is on screen, for tests and pictures.
    State state() const { return state_; }
    ModuleHeader* header() const { return header_; }
    HeaderStat* headerStat() const;
    HealthReportsSection* reportsSection() const;
    std::vector<HealthChecklistRow*> checklistRows() const { return checklist_; }
    std::vector<HealthTipButton*> tipButtons() const { return tipButtons_; }
    QAbstractButton* checkMyMacButton() const { return checkMyMac_; }
    SpeedometerGauge* gauge() const { return gauge_; }
    QString stepText() const;
    QString summaryText() const { return summary_; }
    TextBlock* summaryBlock() const { return summaryBlock_; }
    // The verdict, delta and "Checked " lines of the result hero (empty when absent).
    QStringList heroLines() const { return heroLines_; }
    // The breakdown cards' points texts with their colours, in order.
    std::vector<std::pair<QString, QColor>> breakdown() const { return breakdown_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The views of the state content, top to bottom: the hero, then (for a result) the breakdown
    // cards in order and the tips section.
    std::vector<QWidget*> stateViews() const;
    // The intro button's pulse, 0 (rest) to 1 (swollen).
    double ctaPulse() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    void rebuildContent(bool animate);
    QString contentKey() const;
    QWidget* introHero();
    QWidget* scanningHero();
    void syncScanning();
    QWidget* resultHero();
    QWidget* breakdownCard(const HealthScoreService::Component& component);
    QWidget* tipsSection();

    HealthScoreService& service_;
    std::function<void(AppMode)> selectMode_;
    State state_ = State::intro;
    State shownState_ = State::intro;
    QString shownKey_;

    ModuleHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* stateColumn_ = nullptr;
    // The state content, children of content_ so that leaving pictures outlive what they show.
    QWidget* hero_ = nullptr;
    std::vector<std::pair<QUuid, QWidget*>> cards_;
    QWidget* tips_ = nullptr;
    HealthReportsSection* reports_ = nullptr;

    QAbstractButton* checkMyMac_ = nullptr;
    AnimatedValue* pulse_ = nullptr;
    SpeedometerGauge* gauge_ = nullptr;
    HealthStepLabel* stepLabel_ = nullptr;
    std::vector<HealthChecklistRow*> checklist_;
    std::vector<HealthTipButton*> tipButtons_;
    QString summary_;
    TextBlock* summaryBlock_ = nullptr;
    QStringList heroLines_;
    std::vector<std::pair<QString, QColor>> breakdown_;
};
