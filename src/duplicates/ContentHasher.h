// SHA-256 of a file's first 4096 bytes or of its whole content (OpenSSL EVP), with the file's
// identity read before and after, so a file that changed while it was read is not trusted. One
// object per thread: it holds its digest context and a 1 MiB read buffer.
#pragma once

#include "duplicates/DuplicateFile.h"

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
    // yields no bytes.
    std::optional<Digest> head(const std::string& path);
    // The whole content in 1 MiB reads; nothing when the file cannot be opened or read, changed
    // while it was read, or `cancel` was raised.
    std::optional<Whole> whole(const std::string& path, const std::atomic<bool>* cancel = nullptr);

    // Bytes fed to SHA-256 by this object so far.
    uint64_t bytesHashed() const { return bytesHashed_; }

    static std::string hex(const Digest& digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    std::unique_ptr<unsigned char[]> buffer_;
    uint64_t bytesHashed_ = 0;
};
