/*
 * Hashes with SHA-256 either a file's first read of up to 4096 bytes or its whole content, reusing
 * one EVP digest context and one 1 MiB buffer per object. Each public overload opens the file (a
 * path through openRegular, a walked item through FileOperations::openWalkedFile) and passes the
 * descriptor to headOf or wholeOf; UniqueFd closes it when the call returns. wholeOf reads the
 * file's identity before and after reading, and keeps the digest only when the two match and the
 * bytes read equal the size. Because the context and buffer are shared, calls on one object must
 * not overlap; bytesHashed_ counts every byte fed in.
 */
#include "duplicates/ContentHasher.h"

#include "platform/FileOperations.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Fetched once: an implicit fetch on every initialisation costs more than hashing 4 KiB.
const EVP_MD* sha256()
{
    // A function-local static is initialised only on the first call, so every later digest reuses
    // this one fetched algorithm.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    return md;
}

// A regular file opened for reading without following a link or waiting on a device or pipe
// swapped in; -1 otherwise.
int openRegular(const std::string& path)
{
    // O_NOFOLLOW fails when the last component is a link, and O_NONBLOCK stops the open from
    // waiting on a pipe or device put at the path; fstat below then rejects anything that is not a
    // regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    // The type is checked on the open descriptor, so it applies to the object that was actually
    // opened, not to whatever the name points at later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One read, repeated only when a signal interrupts it; it may return fewer bytes than asked, 0 at
// end of file, or -1 with errno set.
ssize_t readSome(int fd, unsigned char* buf, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}
}  // namespace

// Holds the digest context for the object's whole life; EVP_DigestInit_ex2 resets it before each
// digest.
struct ContentHasher::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

// The buffer starts uninitialised; only the bytes a read returns are ever hashed.
ContentHasher::ContentHasher()
    : context_(std::make_unique<Context>()), buffer_(std::make_unique_for_overwrite<unsigned char[]>(kPieceBytes))
{
}

ContentHasher::~ContentHasher() = default;

std::optional<ContentHasher::Digest> ContentHasher::head(const std::string& path)
{
    const UniqueFd file(openRegular(path));
    return !file.valid() ? std::nullopt : headOf(file.get());
}

std::optional<ContentHasher::Digest> ContentHasher::head(const WalkedItem& item)
{
    const UniqueFd file(FileOperations::openWalkedFile(item));
    return !file.valid() ? std::nullopt : headOf(file.get());
}

std::optional<ContentHasher::Whole> ContentHasher::whole(const std::string& path, const std::atomic<bool>* cancel)
{
    const UniqueFd file(openRegular(path));
    return !file.valid() ? std::nullopt : wholeOf(file.get(), cancel);
}

std::optional<ContentHasher::Whole> ContentHasher::whole(const WalkedItem& item, const std::atomic<bool>* cancel)
{
    const UniqueFd file(FileOperations::openWalkedFile(item));
    return !file.valid() ? std::nullopt : wholeOf(file.get(), cancel);
}

std::optional<ContentHasher::Digest> ContentHasher::headOf(int fd)
{
    // A single read, so the digest covers whatever it returns: a 100-byte file hashes 100 bytes.
    // An empty file or a failed read gives nothing.
    const ssize_t got = readSome(fd, buffer_.get(), kHeadBytes);
    if (got <= 0) return std::nullopt;
    Digest digest;
    EVP_DigestInit_ex2(context_->ctx, sha256(), nullptr);
    EVP_DigestUpdate(context_->ctx, buffer_.get(), static_cast<size_t>(got));
    EVP_DigestFinal_ex(context_->ctx, digest.data(), nullptr);
    bytesHashed_ += static_cast<uint64_t>(got);
    return digest;
}

std::optional<ContentHasher::Whole> ContentHasher::wholeOf(int fd, const std::atomic<bool>* cancel)
{
    struct stat before;
    if (::fstat(fd, &before) != 0) return std::nullopt;
    EVP_DigestInit_ex2(context_->ctx, sha256(), nullptr);
    // Up to the size fstat gave: a file that grows meanwhile shows in the second fstat, one that
    // shrinks in a short read. Saves the empty read at the end of every file.
    const auto expected = static_cast<uint64_t>(before.st_size);
    uint64_t total = 0;
    while (total < expected) {
        // Checked before each piece, so after the flag is raised at most one more 1 MiB read
        // happens.
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        // Asks for no more than what remains: a 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5
        // MiB, and the loop ends without a fourth read.
        const ssize_t got = readSome(fd, buffer_.get(), static_cast<size_t>(std::min<uint64_t>(kPieceBytes, expected - total)));
        if (got < 0) return std::nullopt;
        // End of file before the expected size means the file shrank; the size comparison below
        // then rejects the result.
        if (got == 0) break;
        EVP_DigestUpdate(context_->ctx, buffer_.get(), static_cast<size_t>(got));
        total += static_cast<uint64_t>(got);
    }
    // Counted even when the result is rejected below, since these bytes did go through SHA-256.
    bytesHashed_ += total;
    struct stat after;
    if (::fstat(fd, &after) != 0) return std::nullopt;
    Whole result;
    result.identity = FileIdentity::of(before);
    // The digest is finalised only after both checks pass; on failure the context stays open until
    // the next EVP_DigestInit_ex2 resets it.
    if (FileIdentity::of(after) != result.identity || total != result.identity.size) return std::nullopt;
    EVP_DigestFinal_ex(context_->ctx, result.digest.data(), nullptr);
    return result;
}

// Two lowercase hex digits per byte, high nibble first, so the 32-byte digest gives 64 characters;
// a byte 0xA7 becomes "a7".
std::string ContentHasher::hex(const Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return out;
}
