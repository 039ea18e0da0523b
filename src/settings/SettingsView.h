// The screen of the Settings module: a bar of six tabs across the top, a line in the selected
// tab's colour, and the selected tab's content in a scrolling column at most 600 wide. Only the
// selected tab exists: choosing another discards it and builds the new one afresh. Each time the
// screen comes on screen it probes Full Disk Access for the Permissions tab. The main window
// creates it each time the module is chosen.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class AppSettings;
class QScrollArea;
class QVBoxLayout;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The six tabs in order; the raw value is the title.
    class SettingsSection {
    public:
        enum Case { general, menuBar, quarantine, cleanMode, permissions, about };
        constexpr SettingsSection(Case c) : case_(c) {}
        constexpr Case value() const { return case_; }
        QString rawValue() const;
        QString symbol() const;
        QColor color() const;
        static const std::vector<SettingsSection>& allCases();
        static std::optional<SettingsSection> fromRawValue(const QString& text);
        constexpr bool operator==(const SettingsSection&) const = default;

    private:
        Case case_;
    };

    // How a tab button is drawn in a state.
    struct TabLook {
        QColor symbol;
        QColor title;
        QColor fill;
        QColor outline;
        bool semibold;
    };

    static inline const std::string kMailFolder = "/Library/Mail";
    static constexpr int kMaxColumnWidth = 600;

    explicit SettingsView(QWidget* parent = nullptr);

    SettingsSection selectedSection() const { return selectedSection_; }
    std::optional<SettingsSection> hoveredSection() const { return hoveredSection_; }
    // A tab's click: selects it; the selected tab again changes nothing.
    void selectSection(SettingsSection section);

    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    // The Permissions tab's binding.
    void setHasFullDiskAccess(bool granted);
    // The probe of this screen and of "Check Again": whether the home folder's Library/Mail is
    // readable (see FullDiskAccess for the folder-less case).
    static bool probeDiskAccess();

    QWidget* currentTab() const { return tab_; }
    QAbstractButton* tabButton(SettingsSection section) const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The separator's leading colour: the selected tab's, at 0.4.
    QColor separatorColor() const;
    static TabLook tabLook(SettingsSection section, bool selected, bool hovered);

protected:
    void showEvent(QShowEvent*) override;

private:
    void checkDiskAccess();
    void buildTab();
    void setHovered(SettingsSection section, bool entered);

    AppSettings& settings_;
    bool hasFullDiskAccess_ = false;
    SettingsSection selectedSection_ = SettingsSection::general;
    std::optional<SettingsSection> hoveredSection_;

    std::vector<QAbstractButton*> tabButtons_;
    QWidget* separator_;
    QScrollArea* scroll_;
    QVBoxLayout* tabColumn_;
    QPointer<QWidget> tab_;
};
