// Shared fixtures: temporary data roots written by the tests.
#ifndef KESINFO_TESTS_TEST_SUPPORT_H
#define KESINFO_TESTS_TEST_SUPPORT_H

#include <string>

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes. Its name holds a blank, as real paths may.
class TempDataRoot {
  public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to `relative` below the root, creating directories.
    void write(const std::string& relative, const std::string& content) const;
    // Sets KESDATAROOT to this root.
    void activate() const;

  private:
    std::string path_;
};

#endif // KESINFO_TESTS_TEST_SUPPORT_H
