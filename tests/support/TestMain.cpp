// The one main of every test binary: a Qt application on the offscreen platform, and a fresh
// temporary home for each test.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace TestEnvironment {
void install();
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestEnvironment::install();
    return RUN_ALL_TESTS();
}
