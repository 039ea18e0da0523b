// Why a walk of DiskScanner ended without a tree; the description is what the user sees.
#pragma once

#include <QString>
#include <string>

class ScanError {
public:
    // Each kind has its own factory, and the constructor is private, so a ScanError is built only
    // through these.
    enum class Kind { invalidPath, ftsOpenFailed, cancelled, permissionDenied };

    static ScanError invalidPath(std::string path) { return ScanError(Kind::invalidPath, std::move(path), 0); }
    static ScanError ftsOpenFailed(std::string path, int errorNumber) { return ScanError(Kind::ftsOpenFailed, std::move(path), errorNumber); }
    // The only kind that carries no path: path() is empty.
    static ScanError cancelled() { return ScanError(Kind::cancelled, {}, 0); }
    static ScanError permissionDenied(std::string path) { return ScanError(Kind::permissionDenied, std::move(path), 0); }

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }
    QString description() const;

    // Two errors are equal only when kind, path and error number all match.
    friend bool operator==(const ScanError&, const ScanError&) = default;

private:
    ScanError(Kind kind, std::string path, int errorNumber) : kind_(kind), path_(std::move(path)), errorNumber_(errorNumber) {}
    Kind kind_;
    std::string path_;
    // Non-zero only when made by ftsOpenFailed; every other factory stores 0.
    int errorNumber_;
};
