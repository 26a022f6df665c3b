/*
 * Gives each test its own empty folder in the system temporary directory, named after the running
 * test and the process id. The folder is deleted with its contents when the object goes out of
 * scope. Tests build paths inside it with operator/, list what was written with Entries, and move
 * raw bytes in and out with WriteBytes and ReadBytes.
 */
#pragma once
// A fresh folder per test, removed with everything in it when the test ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "merida-";
        if (info) {
            name += info->test_suite_name();
            name += '-';
            name += info->name();
        }
        // Parameterised test names contain '/', which would otherwise make nested folders.
        for (auto& c : name)
            if (c == '/') c = '_';
        name += '-';
        name += std::to_string(::getpid());
        path_ = std::filesystem::temp_directory_path() / name;
        // A folder left behind by an earlier run with the same name is cleared, so every test
        // starts with an empty folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is barred because two objects would both delete the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names of everything in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        // directory_iterator gives no set order, so the names are sorted to make comparisons
        // stable.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    // Binary mode and istreambuf_iterator keep every byte, including CR LF.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
