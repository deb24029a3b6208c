/*
 * Checks where the loader looks for a library and which error it leaves behind. The cases go from
 * bare names beside the binary, through relative paths and the working directory, to a set library
 * directory and an absolute path. The library directory, the working directory and the last error
 * outlive a single call, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "fakeble/FakeBleAccess.h"
#include "platform/WinLibrary.h"

namespace iotSdk {
namespace {

// gtest runs TearDown even when an ASSERT ends the test early, so the directory is set again
// before the next test.
struct LibraryLoadingFixture : ::testing::Test {
    void TearDown() override { win::setLibraryDirectory(""); }
};

std::string executableDirectory() {
    char path[PATH_MAX];
    EXPECT_NE(realpath("/proc/self/exe", path), nullptr);
    // realpath has resolved the link to the binary's own path; cutting at the last slash turns
    // /build/bin/tests into /build/bin.
    std::string text(path);
    return text.substr(0, text.rfind('/'));
}

TEST_F(LibraryLoadingFixture, BareNamesComeFromTheDirectoryOfTheBinaryHoldingTheLoader) {
    EXPECT_EQ(win::libraryDirectory(), executableDirectory());
    // No BLE library lies next to the test binary.
    EXPECT_EQ(win::LoadLibraryA(fakeBle::win10Name().c_str()), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorModNotFound);
}

TEST_F(LibraryLoadingFixture, WorkingDirectoryAndRelativePathsAreNeverSearched) {
    // The working directory belongs to the whole process, so it is kept here and put back below.
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(KV_FAKE_BLE_DIR), 0);
    // The library lies in the working directory, which is not where bare names are taken from.
    EXPECT_EQ(win::LoadLibraryA(fakeBle::win10Name().c_str()), nullptr);
    // The file does exist at this path, yet the call is refused, with a different error than a
    // bare name that isn't found.
    EXPECT_EQ(win::LoadLibraryA(("./" + fakeBle::win10Name()).c_str()), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidParameter);
    EXPECT_EQ(win::LoadLibraryA(("../full/" + fakeBle::win10Name()).c_str()), nullptr);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(win::LoadLibraryA(""), nullptr);
    EXPECT_EQ(win::LoadLibraryA(nullptr), nullptr);
    EXPECT_FALSE(win::setLibraryDirectory("relative/dir"));
}

TEST_F(LibraryLoadingFixture, LoadsFromTheLibraryDirectoryOrAnAbsolutePath) {
    ASSERT_TRUE(win::setLibraryDirectory(KV_FAKE_BLE_DIR));
    win::HMODULE byName = win::LoadLibraryA(fakeBle::win10Name().c_str());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorSuccess);
    win::setLibraryDirectory("");
    const std::string absolute = std::string(KV_FAKE_BLE_DIR) + "/" + fakeBle::win10Name();
    win::HMODULE byPath = win::LoadLibraryA(absolute.c_str());
    // Equal handles show that both ways reached the same loaded library.
    EXPECT_EQ(byPath, byName);

    EXPECT_NE(win::GetProcAddress(byName, "kvIotBle_factoryApi"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorSuccess);
    EXPECT_EQ(win::GetProcAddress(byName, "kvIotBle_noSuchExport"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorProcNotFound);
    // A plain dlsym with glibc would take null as RTLD_DEFAULT and search the whole process; here
    // null must find nothing.
    EXPECT_EQ(win::GetProcAddress(nullptr, "kvIotBle_write"), nullptr);
}

} // namespace
} // namespace iotSdk
