#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDataRoot::TempDataRoot() {
    std::string templ = (fs::temp_directory_path() / "kesinfo data XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDataRoot::~TempDataRoot() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempDataRoot::write(const std::string& relative, const std::string& content) const {
    fs::path file = fs::path(path_) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void TempDataRoot::activate() const {
    setenv("KESDATAROOT", path_.c_str(), 1);
}
