#include "platform/ImageSource.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ImageSource {

namespace {
void setLimitsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
}

// An open regular file. Opened without blocking so a FIFO or device given as a path cannot hang the
// caller; anything but a regular file is refused.
class OpenFile {
public:
    OpenFile(const std::string& path, const FileIdentity* expected)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (expected ? O_NOFOLLOW : 0));
        if (fd_ < 0) return;
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
            (expected && (st.st_dev != expected->device || st.st_ino != expected->inode))) {
            close();
            return;
        }
        size_ = st.st_size;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int64_t size() const { return size_; }

    // Hands the descriptor to a QFile, which closes it.
    bool giveTo(QFile& file)
    {
        if (!file.open(fd_, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
        fd_ = -1;
        return true;
    }

private:
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    int64_t size_ = 0;
};

bool isHeif(const OpenFile& file)
{
    uint8_t head[32];
    const ssize_t n = ::pread(file.fd(), head, sizeof head, 0);
    return n >= 12 && heif_check_filetype(head, static_cast<int>(n)) == heif_filetype_yes_supported;
}

// libheif reads through this, so only the boxes it needs are read (not the whole file).
struct HeifInput {
    int fd;
    int64_t size;
    int64_t position = 0;
};

const heif_reader& heifReader()
{
    static const heif_reader reader = [] {
        heif_reader r{};
        r.reader_api_version = 1;
        r.get_position = [](void* user) { return static_cast<HeifInput*>(user)->position; };
        r.read = [](void* data, size_t size, void* user) {
            auto* in = static_cast<HeifInput*>(user);
            auto* out = static_cast<char*>(data);
            size_t done = 0;
            while (done < size) {
                const ssize_t n = ::pread(in->fd, out + done, size - done, in->position + static_cast<int64_t>(done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return 1;
                done += static_cast<size_t>(n);
            }
            in->position += static_cast<int64_t>(size);
            return 0;
        };
        r.seek = [](int64_t position, void* user) {
            auto* in = static_cast<HeifInput*>(user);
            if (position < 0 || position > in->size) return 1;
            in->position = position;
            return 0;
        };
        r.wait_for_file_size = [](int64_t target, void* user) {
            return target <= static_cast<HeifInput*>(user)->size ? heif_reader_grow_status_size_reached
                                                                  : heif_reader_grow_status_size_beyond_eof;
        };
        return r;
    }();
    return reader;
}

struct HeifContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
using HeifHandle = std::unique_ptr<const heif_image_handle, HeifHandleDeleter>;

// The primary image of a HEIF file, whose sizes include its rotation; the context stays alive
// through the handle's own reference.
HeifHandle openHeif(const OpenFile& file, HeifInput& input)
{
    std::unique_ptr<heif_context, HeifContextDeleter> ctx(heif_context_alloc());
    if (!ctx) return {};
    // Sides beyond what the pixel limit allows are refused before anything is allocated.
    heif_context_set_maximum_image_size_limit(ctx.get(), 1 << 15);
    // Many files decode at once during a scan; each decode stays on its own thread.
    heif_context_set_max_decoding_threads(ctx.get(), 0);
    if (heif_context_read_from_reader(ctx.get(), &heifReader(), &input, nullptr).code != heif_error_Ok) return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &handle).code != heif_error_Ok) return {};
    return HeifHandle(handle);
}

int64_t product(int64_t width, int64_t height)
{
    int64_t count = 0;
    if (width <= 0 || height <= 0 || __builtin_mul_overflow(width, height, &count)) return 0;
    return count;
}

// `size` shrunk so its longer edge is at most `maxPixel`, keeping its aspect; never enlarged.
QSize fitted(QSize size, int maxPixel)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixel) return size;
    const double scale = static_cast<double>(maxPixel) / longer;
    return {std::max(1, static_cast<int>(std::lround(size.width() * scale))),
            std::max(1, static_cast<int>(std::lround(size.height() * scale)))};
}

QImage decodeHeif(const OpenFile& file, int maxPixel)
{
    HeifInput input{file.fd(), file.size()};
    const HeifHandle handle = openHeif(file, input);
    if (!handle) return {};
    if (const int64_t pixels = product(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
        pixels == 0 || pixels > kMaxPixels)
        return {};
    heif_image* raw = nullptr;
    // Rotation and mirroring stored in the file are applied by the decode.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok)
        return {};
    const std::unique_ptr<const heif_image, HeifImageDeleter> image(raw);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return {};
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    const QSize target = fitted(view.size(), maxPixel);
    // scaled() and copy() both detach from libheif's buffer before it is released.
    return target == view.size() ? view.copy() : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeWithQt(OpenFile& file, int maxPixel)
{
    QFile device;
    if (!file.giveTo(device)) return {};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) return {};
    // Rotation does not change the longer edge, so the stored size gives the scale. JPEG honours
    // this inside the decoder (1/2 … 1/8 scale), the others decode and then scale.
    const QSize target = fitted(stored, maxPixel);
    if (target != stored) reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}
}  // namespace

int64_t pixelCount(const std::string& path, const FileIdentity* expected)
{
    setLimitsOnce();
    OpenFile file(path, expected);
    if (!file.isOpen()) return 0;
    if (isHeif(file)) {
        HeifInput input{file.fd(), file.size()};
        const HeifHandle handle = openHeif(file, input);
        return handle ? product(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())) : 0;
    }
    QFile device;
    if (!file.giveTo(device)) return 0;
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() ? product(size.width(), size.height()) : 0;
}

QImage decode(const std::string& path, int maxPixel, const FileIdentity* expected)
{
    setLimitsOnce();
    if (maxPixel < 1) return {};
    OpenFile file(path, expected);
    if (!file.isOpen()) return {};
    return isHeif(file) ? decodeHeif(file, maxPixel) : decodeWithQt(file, maxPixel);
}

}  // namespace ImageSource
