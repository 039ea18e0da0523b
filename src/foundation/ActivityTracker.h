// The registry of modules with background work in progress ("Smart Clean", "Duplicates",
// "Similar Photos"), read by the sidebar's activity dots. Main thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class ActivityTracker : public QObject {
    Q_OBJECT
public:
    static ActivityTracker& shared();

    const QSet<QString>& activeProcesses() const { return active_; }
    void setActive(const QString& title);
    void setInactive(const QString& title);
    bool isActive(const QString& title) const { return active_.contains(title); }

signals:
    void changed();

private:
    ActivityTracker() = default;
    QSet<QString> active_;
};
