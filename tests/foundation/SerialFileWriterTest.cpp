#include "foundation/SerialFileWriter.h"
#include "support/Gate.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
// A write that records what it was given and holds the first save until released, so saves can be
// asked for while one is in flight.
struct HeldWrites {
    Gate started, release;
    std::mutex mutex;
    std::vector<std::string> written;
    bool first = true;

    SerialFileWriter::Write write()
    {
        return [this](const std::string& path, const QByteArray& bytes) {
            bool hold;
            {
                std::lock_guard lock(mutex);
                hold = std::exchange(first, false);
            }
            if (hold) {
                started.open();
                release.pass();
            }
            std::lock_guard lock(mutex);
            written.push_back(path + "=" + bytes.toStdString());
        };
    }
};
}  // namespace

TEST(SerialFileWriter, SavesLandInOrderAndTheNewestStateOfAWaitingPathWins)
{
    HeldWrites held;
    SerialFileWriter writer(held.write());
    writer.save("a", "1");
    held.started.pass();
    // While "a=1" is being written: two newer states of "a" and one of "b" wait.
    writer.save("a", "2");
    writer.save("b", "1");
    writer.save("a", "3");
    held.release.open();
    writer.waitForIdle();
    EXPECT_EQ(held.written, (std::vector<std::string>{"a=1", "a=3", "b=1"}));

    // Idle again: a later save is written, and waiting with nothing asked returns at once.
    writer.save("a", "4");
    writer.waitForIdle();
    writer.waitForIdle();
    EXPECT_EQ(held.written.back(), "a=4");
}

TEST(SerialFileWriter, DestroyingTheWriterFinishesEverySaveAskedFor)
{
    HeldWrites held;
    {
        SerialFileWriter writer(held.write());
        writer.save("a", "1");
        held.started.pass();
        writer.save("b", "1");
        writer.save("c", "1");
        held.release.open();
    }
    EXPECT_EQ(held.written, (std::vector<std::string>{"a=1", "b=1", "c=1"}));
}
