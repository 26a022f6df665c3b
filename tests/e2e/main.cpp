// The end-to-end tests run the Qt event loop; every test shares one QCoreApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    // merida-cli keeps its write journal under $XDG_STATE_HOME: the tests' own, not the user's.
    const auto state = std::filesystem::temp_directory_path() / ("merida-e2e-state-" + std::to_string(::getpid()));
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return status;
}
