// The cause of a data file that cannot be opened: the library's own message
// keeps its words ("File was not found"), while kesinfoLastOpenError and the
// check's findings name the errno (a symbolic link loop, too many open
// files, permission denied).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_check.h"
#include "test_support.h"

namespace {

constexpr const char* kCatalogueFile = "common/product.xml";
constexpr const char* kAvhrrFile = "avhrr/kelvo_sensor_info.dat";

// How one cause is made: `prepare` turns the file at `path` into something
// that cannot be opened for that reason; `inChild` runs before the calls.
struct Cause {
    const char* name;
    int error;
    void (*prepare)(const std::string& path);
    void (*inChild)();
};

void loopAt(const std::string& path) {
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
}

void unreadable(const std::string& path) {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
}

void nothing(const std::string&) {}
void nothingInChild() {}

// Leaves no descriptor free: the next open fails with EMFILE.
void exhaustDescriptors() {
    struct rlimit limit {
        64, 64
    };
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        _exit(90);
    while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0)
        ;
    if (errno != EMFILE)
        _exit(91);
}

std::vector<Cause> causes() {
    std::vector<Cause> out = {{"symbolic link loop", ELOOP, loopAt, nothingInChild}};
    // valgrind keeps descriptors of its own above the limit a program sets,
    // and refuses a limit below them.
    bool valgrind = false;
#ifdef RUNNING_ON_VALGRIND
    valgrind = RUNNING_ON_VALGRIND != 0;
#endif
    if (!valgrind)
        out.push_back({"too many open files", EMFILE, nothing, exhaustDescriptors});
    // Root reads any file whatever its mode.
    if (::geteuid() != 0)
        out.push_back({"permission denied", EACCES, unreadable, nothingInChild});
    return out;
}

void keepCode(const kesinfoFinding* f, void* user) {
    auto* seen = static_cast<std::vector<std::string>*>(user);
    seen->push_back(std::string(f->file) + " " + f->code + " " + f->message);
}

std::string findingsOf(const std::string& root, const std::string& file) {
    std::vector<std::string> seen;
    kesinfoCheckDataRoot(root.c_str(), keepCode, &seen);
    std::string out;
    for (const std::string& line : seen)
        if (line.rfind(file + " ", 0) == 0 && line.find("unreadable") != std::string::npos)
            out += line + "\n";
    return out;
}

TEST(OpenCauses, TheCatalogueKeepsItsMessageAndTheCauseIsNamedApart) {
    for (const Cause& cause : causes()) {
        SCOPED_TRACE(cause.name);
        TempDataRoot root;
        root.write(kCatalogueFile, "<products/>\n");
        const std::string path = root.path() + "/" + kCatalogueFile;
        cause.prepare(path);
        ChildResult child = runInChild([&] {
            root.activate();
            cause.inChild();
            kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
            productInfo_str* info = allocateProductInfo();
            int found = findProductInfo("chl", 7, info);
            const char* fault = kesinfoLastFault();
            char opened[4096];
            int error = kesinfoLastOpenError(opened, sizeof opened);
            std::printf("%d %s\n%d %s\n", found,
                        fault != nullptr && std::strstr(fault, "\n    File was not found")
                            ? "not found"
                            : "other message",
                        error, opened);
            // The next call from outside forgets it.
            kesinfoVersion();
            std::printf("%d\n", kesinfoLastOpenError(opened, sizeof opened));
            std::printf("%s", findingsOf(root.path(), kCatalogueFile).c_str());
            freeProductInfo(info);
        });
        EXPECT_EQ(child.status, 0) << child.err;
        EXPECT_EQ(child.out, "0 not found\n" + std::to_string(cause.error) + " " + path + "\n0\n" +
                                 kCatalogueFile + " catalogue.unreadable-file cannot be read (" +
                                 std::strerror(cause.error) +
                                 "): every walk and lookup of the catalogue ends the process\n");
    }
}

// A characteristics candidate that cannot be opened is passed over as a
// missing one; its cause outlives the misses of the candidates after it.
TEST(OpenCauses, AnUnopenableCharacteristicsCandidateIsNamedOverLaterMisses) {
    TempDataRoot root;
    root.write(kAvhrrFile, "Nbands = 1\n");
    const std::string path = root.path() + "/" + kAvhrrFile;
    loopAt(path);
    ChildResult child = runInChild([&] {
        root.activate();
        kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
        int32_t nbands = 0;
        int result = rdsensorinfo(3, 0, "Nbands", &nbands);
        char opened[4096];
        int error = kesinfoLastOpenError(opened, sizeof opened);
        std::printf("%d %d %s\n", result, error, opened);
        std::printf("%s", findingsOf(root.path(), kAvhrrFile).c_str());
    });
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_EQ(child.out, "-1 " + std::to_string(ELOOP) + " " + path + "\n" + kAvhrrFile +
                             " sensor.unreadable-file cannot be read (" + std::strerror(ELOOP) +
                             "); the loader passes over it\n");
}

} // namespace
