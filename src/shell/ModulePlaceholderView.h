// Stands in for a module screen that is not built yet: the module's title, centred.
#pragma once

#include "foundation/AppMode.h"

#include <QWidget>

class ModulePlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit ModulePlaceholderView(AppMode mode, QWidget* parent = nullptr);
    AppMode mode() const { return mode_; }

private:
    AppMode mode_;
};
