#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinLibrary.h"
#include "support/fakeble/FakeBleAccess.h"

namespace iotSdk {
namespace {

struct LibraryLoadingFixture : ::testing::Test {
    void TearDown() override { win::setLibraryDirectory(""); }
};

std::string executableDirectory() {
    char path[PATH_MAX];
    EXPECT_NE(realpath("/proc/self/exe", path), nullptr);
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
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(KV_FAKE_BLE_DIR), 0);
    // The library lies in the working directory, which is not where bare names are taken from.
    EXPECT_EQ(win::LoadLibraryA(fakeBle::win10Name().c_str()), nullptr);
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
    EXPECT_EQ(byPath, byName);

    EXPECT_NE(win::GetProcAddress(byName, "kvIotBle_factoryApi"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorSuccess);
    EXPECT_EQ(win::GetProcAddress(byName, "kvIotBle_noSuchExport"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::kErrorProcNotFound);
    EXPECT_EQ(win::GetProcAddress(nullptr, "kvIotBle_write"), nullptr);
}

// A scratch tree: core/lib holds a copy of the shared core library and, beside it, the BLE
// library it should load; plant/lib holds a file under the core library's name and a planted
// BLE library, the same relative paths seen from another working directory.
struct PlantedTree {
    std::filesystem::path root;
    std::filesystem::path genuine;
    std::filesystem::path planted;

    PlantedTree() {
        char pattern[] = "/tmp/kv-plant-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        const std::filesystem::path fake =
            std::filesystem::path(KV_FAKE_BLE_DIR) / fakeBle::win10Name();
        const std::filesystem::path coreName = std::filesystem::path(KV_CORE_LIBRARY).filename();
        for (const char* side : {"core", "plant"}) {
            std::filesystem::create_directories(root / side / "lib");
            std::filesystem::copy_file(fake, root / side / "lib" / fakeBle::win10Name());
        }
        std::filesystem::copy_file(KV_CORE_LIBRARY, root / "core" / "lib" / coreName);
        std::filesystem::copy_file(KV_CORE_LIBRARY, root / "plant" / "lib" / coreName);
        genuine = root / "core" / "lib" / fakeBle::win10Name();
        planted = root / "plant" / "lib" / fakeBle::win10Name();
    }
    ~PlantedTree() { std::filesystem::remove_all(root); }
};

// Runs the relative-path host with the extra library path; its exit code, or -1.
int runHost(const std::vector<std::string>& args, const std::string& libraryPath) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (text.rfind("LD_LIBRARY_PATH=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0) {
            environment.push_back(text);
        }
    }
    // The host never frees what the start made outside the instance (the BLE library's own).
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    environment.push_back("LD_LIBRARY_PATH=" + libraryPath + std::string(KV_SIM_LIB_DIR));
    std::vector<char*> argv{const_cast<char*>(KV_RELATIVE_CORE_HOST)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, KV_RELATIVE_CORE_HOST, nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(LibraryLoadingAfterChdirTest, TheCoreFolderIsFixedWhenTheCoreIsLoaded) {
    PlantedTree tree;
    const std::string core = std::filesystem::path(KV_CORE_LIBRARY).filename().string();
    const std::string coreDir = (tree.root / "core").string();
    const std::string plantDir = (tree.root / "plant").string();
    const std::string otherDir = (tree.root / "plant" / "lib").string();
    struct Case {
        const char* how;
        std::string startDir;
        std::string corePath;
        std::string libraryPath; // prepended to the simulated studio's hidapi directory
    };
    const Case cases[] = {
        {"relative path", coreDir, "lib/" + core, ""},
        {"dot-relative path", coreDir, "./lib/" + core, ""},
        {"relative library path entry", coreDir, core, "lib:"},
        {"parent-relative path", otherDir, "../../core/lib/" + core, ""},
        {"absolute path", plantDir, coreDir + "/lib/" + core, ""},
    };
    for (const Case& c : cases) {
        // Exit code 1: the library beside the core was loaded, the planted one was not.
        EXPECT_EQ(runHost({c.startDir, c.corePath, c.startDir == otherDir ? coreDir : plantDir,
                           tree.genuine.string(), tree.planted.string()},
                          c.libraryPath),
                  1)
            << c.how;
    }
}

} // namespace
} // namespace iotSdk
