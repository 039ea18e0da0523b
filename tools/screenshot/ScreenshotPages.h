// The pages the screenshot tool can render: each is a name, the size it is rendered at and a
// function that builds its widget. Pages register themselves with SCREENSHOT_PAGE in a source
// file of this tool (see main.cpp for how to add one).
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

struct ScreenshotPage {
    QString name;
    QString description;
    QSize size;  // logical size; an empty size renders the widget at its size hint
    std::function<QWidget*()> make;
    const char* file = "";  // the source file that registered it; its pages may share a fixture
};

namespace ScreenshotPages {
std::vector<ScreenshotPage>& all();
const ScreenshotPage* find(const QString& name);
struct Registration {
    Registration(ScreenshotPage page) { all().push_back(std::move(page)); }
};
}  // namespace ScreenshotPages

#define SCREENSHOT_CONCAT_INNER(a, b) a##b
#define SCREENSHOT_CONCAT(a, b) SCREENSHOT_CONCAT_INNER(a, b)
// SCREENSHOT_PAGE("kit-buttons", "Capsule and prominent buttons", QSize(900, 400), [] { return new Gallery; })
#define SCREENSHOT_PAGE(name, description, size, make)                                                   \
    static ScreenshotPages::Registration SCREENSHOT_CONCAT(screenshotPage_, __COUNTER__)(                    \
        ScreenshotPage{QStringLiteral(name), QStringLiteral(description), size, make, __FILE__})
