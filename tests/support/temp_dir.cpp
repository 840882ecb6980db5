/*
 * Makes a fresh, randomly named folder under the system's temporary folder and removes it with its
 * content on destruction; alongside are binary whole-file read and write helpers that throw on
 * failure.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace briefels::test {

// A name nobody else has: create_directory fails on one that exists.
TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 numbers(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                ("briefels-test-" + std::to_string(numbers()));
        // Without an error_code, create_directory returns false for an existing name but throws on
        // other errors, so only name clashes lead to another attempt.
        if (std::filesystem::create_directory(candidate)) {
            // Only the owner may read, write or enter the folder.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal leaves the
    // folder behind.
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + fileName);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& fileName, const std::string& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open or write leaves the stream failed, so this one check covers both.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + fileName);
    }
}

} // namespace briefels::test
