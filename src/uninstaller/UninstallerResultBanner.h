// The uninstaller screen's result banner: the summary of the last uninstall at the bottom centre,
// sliding in from the bottom edge and fading; when something could not be removed, a warning
// symbol and a second line naming it. It shows what the screen's state holds and takes no clicks.
#pragma once

#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <optional>

class AnimatedValue;

class UninstallerResultBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCouldNotRemovePrefix = QStringLiteral("Could not remove: ");
    static inline const QString kSuccessSymbol = QStringLiteral("checkmark.circle.fill");
    static inline const QString kFailureSymbol = QStringLiteral("exclamationmark.triangle.fill");

    explicit UninstallerResultBanner(QWidget* screen);

    // Shows `message` (and `failures`, when any), or leaves when `message` is absent.
    void setResult(const std::optional<QString>& message, const QStringList& failures);

    bool isShowing() const { return m_message.has_value(); }
    QString symbol() const;
    QStringList shownLines() const;
    QColor tint() const;
    QRectF pillRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QStringList drawnLines() const;

    std::optional<QString> m_message;
    QStringList m_failures;
    // What is drawn while the banner leaves.
    QString m_drawnMessage;
    QStringList m_drawnFailures;
    AnimatedValue* m_presence;
};
