// The one main window: frameless and dark (see WindowConfigurator), holding either the onboarding
// screen or MainView, with the window's title strip and its "File", "Scan" and "Navigate" menus on
// top. The menus' shortcuts work anywhere in the application.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class MainView;
class WindowConfigurator;
class WindowTitleStrip;
class QMenu;
class QStackedLayout;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1200, 750};
    static constexpr QSize kMinimumSize{1000, 650};
    // The fill behind the content, sRGB (0.06, 0.06, 0.1).
    static QColor contentBackground();

    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    MainView* mainView() const;
    WindowTitleStrip* titleStrip() const { return titleStrip_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* scanMenu() const { return scanMenu_; }
    QMenu* navigateMenu() const { return navigateMenu_; }

private:
    void buildMenus();

    WindowConfigurator* configurator_;
    WindowTitleStrip* titleStrip_;
    QStackedLayout* stack_;
    QPointer<QWidget> content_;
    QMenu* fileMenu_ = nullptr;
    QMenu* scanMenu_ = nullptr;
    QMenu* navigateMenu_ = nullptr;
};
