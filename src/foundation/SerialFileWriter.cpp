/*
 * One worker thread drains a mutex-guarded queue and calls the write function outside the lock, so
 * saves can still be queued meanwhile. save merges saves by path, and waitForIdle waits until the
 * queue is empty and no write runs. The destructor stops the thread and joins it once the queue is
 * drained.
 */
#include "foundation/SerialFileWriter.h"

#include <algorithm>

// thread_ is declared last, so every other member exists before run starts.
SerialFileWriter::SerialFileWriter(Write write) : write_(std::move(write)), thread_([this] { run(); }) {}

SerialFileWriter::~SerialFileWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialFileWriter::save(std::string path, QByteArray bytes)
{
    {
        std::lock_guard lock(mutex_);
        const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const Save& s) { return s.path == path; });
        if (same != waiting_.end())
            same->bytes = std::move(bytes);
        else
            waiting_.push_back({std::move(path), std::move(bytes)});
    }
    wake_.notify_one();
}

void SerialFileWriter::waitForIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void SerialFileWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping still drains the queue: a save asked for before quitting is kept.
        if (waiting_.empty()) return;
        Save next = std::move(waiting_.front());
        waiting_.pop_front();
        // writing_ covers a popped save that is still being written, so waitForIdle cannot return
        // early.
        writing_ = true;
        lock.unlock();
        write_(next.path, next.bytes);
        lock.lock();
        writing_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
}
