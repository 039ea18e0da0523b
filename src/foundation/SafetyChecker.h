// The one set of rules that judges a path before anything removes it: a graded verdict with a
// sentence for the user (check) and a yes-or-no answer for automatic cleanup (isCleanerSafe).
// Pure functions of the path text, the home folder and fixed tables; callable from any thread.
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
    static bool isCleanerSafe(std::string_view path);
};
