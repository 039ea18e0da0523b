// One leftover of the selected application in the detail pane's list: a check box that adds or
// removes its path from the screen's selection, the kind's icon and label, the name and the size.
// A painter of values with its own geometry, not a widget, so a long list costs only the rows on
// screen; AppDetailPanel's list draws it and handles the box and the "Reveal in Finder" menu.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

class RelatedFileRow {
public:
    static inline const QString kRevealTitle = QStringLiteral("Reveal in Finder");

    // How a kind of leftover looks.
    struct Look {
        QString label;
        QString symbol;
        QColor tint;
    };
    static Look look(RelatedFile::Category category);

    RelatedFileRow(const RelatedFile& file, bool selected) : m_file(file), m_selected(selected) {}

    static double height();
    static constexpr double kPadH = 10, kPadV = 6, kSpacing = 10, kBox = 18, kCornerRadius = 7;

    QRectF checkboxRect(const QRectF& row) const;
    QColor backgroundColor() const;
    void paint(QPainter& painter, const QRectF& row) const;

private:
    const RelatedFile& m_file;
    bool m_selected;
};
