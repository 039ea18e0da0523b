// The one set of rules that judges a path before anything removes it: a graded verdict with a
// sentence for the user (check) and a yes-or-no answer for automatic cleanup (isCleanerSafe).
// Functions of the path text, the home folder (as named and where it really lies) and fixed
// tables; isCleanerSafe also reads the XDG base folders and, for a path in a Linux system folder,
// where the user's folders really lie.
// Callable from any thread.
#pragma once

#include <QString>
#include <string_view>

class SafetyChecker {
public:
    struct SafetyLevel {
        enum class Kind { safe, caution, warning, blocked };
        Kind kind = Kind::safe;
        QString message;  // empty for safe

        static SafetyLevel safe() { return {}; }
        static SafetyLevel caution(QString text) { return {Kind::caution, std::move(text)}; }
        static SafetyLevel warning(QString text) { return {Kind::warning, std::move(text)}; }
        static SafetyLevel blocked(QString text) { return {Kind::blocked, std::move(text)}; }
        bool operator==(const SafetyLevel&) const = default;
    };

    SafetyChecker() = delete;

    static SafetyLevel check(std::string_view path);
    // Never true in Linux's system folders (/usr, /opt, /var, /snap, /srv, /etc, /root) nor in
    // another user's home, unless the path lies in the user's own home or XDG base folders.
    static bool isCleanerSafe(std::string_view path);
};
