// SHA-256 of a file's first 4096 bytes or of its whole content (OpenSSL EVP), with the file's
// identity read before and after, so a file that changed while it was read is not trusted. A file
// a walk listed is opened only as that file (FileOperations::openWalkedFile). One object per
// thread: it holds its digest context and a 1 MiB read buffer.
#pragma once

#include "platform/WalkedItem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContentHasher {
public:
    static constexpr size_t kHeadBytes = 4096;
    static constexpr size_t kPieceBytes = 1 << 20;
    using Digest = std::array<unsigned char, 32>;

    struct Whole {
        Digest digest;
        FileIdentity identity;
    };

    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // The first read of up to 4096 bytes; nothing when the file cannot be opened or that read
    // yields no bytes. A path is opened without following a link at its name; a walked item only
    // while it is still the file the walk saw.
    std::optional<Digest> head(const std::string& path);
    std::optional<Digest> head(const WalkedItem& item);
    // The whole content in 1 MiB reads; nothing when the file cannot be opened or read, changed
    // while it was read, or `cancel` was raised.
    std::optional<Whole> whole(const std::string& path, const std::atomic<bool>* cancel = nullptr);
    std::optional<Whole> whole(const WalkedItem& item, const std::atomic<bool>* cancel = nullptr);

    // Bytes fed to SHA-256 by this object so far.
    uint64_t bytesHashed() const { return bytesHashed_; }

    static std::string hex(const Digest& digest);

private:
    // Over an open regular file, which the caller closes.
    std::optional<Digest> headOf(int fd);
    std::optional<Whole> wholeOf(int fd, const std::atomic<bool>* cancel);

    struct Context;
    std::unique_ptr<Context> context_;
    std::unique_ptr<unsigned char[]> buffer_;
    uint64_t bytesHashed_ = 0;
};
