// What a tooltip reads on screen: Qt takes a text that looks like markup for rich text, so a name
// holding tags loses them unless it was converted to plain text first.
#pragma once

#include <QString>
#include <QTextDocument>

namespace ToolTipText {
inline QString shown(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}
}  // namespace ToolTipText
