// Saves files off the caller's thread, so an fsync on a busy disk never stalls the window. One
// background thread writes the saves in the order they were asked; while a save of a path waits,
// a newer save of that path replaces it, so the newest state always lands last. Destroying the
// writer finishes every save already asked for. Owned by the store that saves (the health
// reports keep one for the process).
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SerialFileWriter {
public:
    // Runs on the writer's thread, one save at a time.
    using Write = std::function<void(const std::string& path, const QByteArray& bytes)>;

    explicit SerialFileWriter(Write write);
    ~SerialFileWriter();
    SerialFileWriter(const SerialFileWriter&) = delete;
    SerialFileWriter& operator=(const SerialFileWriter&) = delete;

    void save(std::string path, QByteArray bytes);
    // Returns once every save asked for so far has been written.
    void waitForIdle();

private:
    struct Save {
        std::string path;
        QByteArray bytes;
    };
    void run();

    Write write_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Save> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
