// Collects the program's log lines while it exists, so tests can check what was logged and at
// which level.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class LogCapture {
public:
    struct Line {
        QtMsgType level;
        QString category;
        QString message;
    };
    LogCapture();
    ~LogCapture();
    const std::vector<Line>& lines() const;
    // Messages of one category ("com.tarnby.app.scanner"), in order.
    QStringList messages(const QString& category) const;
    bool contains(const QString& category, const QString& fragment) const;
};
