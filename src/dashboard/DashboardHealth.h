// What the dashboard reads of the health check and asks of it: the published result of the last
// check (score, date, tips), whether one runs and its step, the verdict bands, and starting one.
// The dashboard's cards observe it through changed(). Until the health check service is part of
// the program, `absent()` stands in: never checked, no tips, and a check that does not start.
// Main thread.
#pragma once

#include "foundation/AppMode.h"
#include "foundation/Date.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class DashboardHealth : public QObject {
    Q_OBJECT
public:
    // The named system colours tips and verdicts are drawn in.
    enum class Tint { blue, cyan, green, mint, orange, pink, purple, red, yellow, gray };

    struct Tip {
        QUuid id;
        QString icon;
        Tint color = Tint::gray;
        QString title;
        QString detail;
        AppMode mode = AppMode::cleaner;
    };
    struct Verdict {
        QString label;
        Tint color = Tint::gray;
    };

    // The total of the last check (0…100); absent before the first and while one runs.
    virtual std::optional<int> score() const = 0;
    virtual bool isScanning() const = 0;
    // The step a running check is in.
    virtual QString stepLabel() const = 0;
    virtual std::optional<Date> lastScanDate() const = 0;
    // The last check's recommendations, in priority order.
    virtual std::vector<Tip> tips() const = 0;
    // Starts a check unless one runs; returns at once.
    virtual void scan() = 0;
    // The label and colour of a score's band.
    virtual Verdict verdict(int score) const = 0;

    static DashboardHealth& absent();

signals:
    void changed();
};
