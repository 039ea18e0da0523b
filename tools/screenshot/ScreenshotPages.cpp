// The registry of screenshot pages, shared by the offscreen tool and the real-display check.
#include "ScreenshotPages.h"

namespace ScreenshotPages {
std::vector<ScreenshotPage>& all()
{
    static std::vector<ScreenshotPage> pages;
    return pages;
}

const ScreenshotPage* find(const QString& name)
{
    for (const ScreenshotPage& page : all())
        if (page.name == name) return &page;
    return nullptr;
}
}  // namespace ScreenshotPages
