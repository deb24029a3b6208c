#pragma once

// BlueZ on a private bus, for the layer under test: one dbus-daemon of the test program's own
// (its address exported as DBUS_SYSTEM_BUS_ADDRESS, which is all the layer reads), and per test
// python-dbusmock's bluez5 template claiming org.bluez on it, driven through mockctl.py. Debian's
// dbusmock is for /usr/bin/python3, which is called by its path.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/bluez/BluezAddress.h"

namespace bluezTest {

constexpr const char* kPython = "/usr/bin/python3";

// A new bridge address for every test, so that what an earlier test left behind never counts.
inline uint64_t nextAddress() {
    static std::atomic<uint64_t> next{0xC0FFEE5A1001ULL};
    return next++;
}

using iotBtWindows::ble::bluez::addressText;

// Runs a command line, returns its standard output; the exit status in *status.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return out;
    }
    char buffer[512];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, got);
    }
    const int result = pclose(pipe);
    if (status != nullptr) {
        *status = result;
    }
    return out;
}

// Starts a program whose standard output and error go to the log file and, when outFd is not
// -1, whose descriptor 3 is outFd. It dies with the test program, also when that one crashes.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& logFile,
                   int outFd = -1) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (outFd >= 0) {
            dup2(outFd, 3);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (log >= 0) {
        close(log);
    }
    return pid;
}

inline void stopProcess(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The test program's bus daemon, started once, stopped when the program exits.
class PrivateBus {
public:
    static PrivateBus& instance() {
        static PrivateBus* bus = new PrivateBus();
        return *bus;
    }
    bool ok() const { return daemonPid > 0 && !address.empty(); }
    const std::string& busAddress() const { return address; }

    // Stops the daemon (the bus goes away under the layer); start() brings a new one.
    void stop() {
        stopProcess(daemonPid);
        daemonPid = -1;
    }
    void start() {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        daemonPid = spawn(
            {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"},
            std::string(KV_BLUEZ_LOG_DIR) + "/bus-" + std::to_string(getpid()) + ".log",
            pipeFds[1]);
        close(pipeFds[1]);
        std::string line;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        close(pipeFds[0]);
        if (line.empty()) {
            stop();
            return;
        }
        address = line;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }

private:
    PrivateBus() {
        start();
        std::atexit([] { instance().stop(); });
    }

    std::string address;
    pid_t daemonPid = -1;
};

// python-dbusmock's BlueZ on the private bus.
class MockBluez {
public:
    MockBluez() = default;
    MockBluez(const MockBluez&) = delete;
    MockBluez& operator=(const MockBluez&) = delete;
    ~MockBluez() {
        for (pid_t job : background) {
            stopProcess(job);
        }
        stop();
    }

    // Starts the mock and waits until org.bluez is on the bus.
    bool start() {
        if (!PrivateBus::instance().ok()) {
            return false;
        }
        pid = spawn({kPython, "-m", "dbusmock", "--system", "--template", "bluez5"},
                    std::string(KV_BLUEZ_LOG_DIR) + "/mock-bluez-" + std::to_string(getpid()) +
                        ".log");
        return pid > 0 && ctl("wait");
    }
    // BlueZ goes away: its bus name vanishes with the process.
    void stop() {
        stopProcess(pid);
        pid = -1;
    }

    // One mockctl.py command; false when it failed. Its output in *out.
    bool ctl(const std::string& arguments, std::string* out = nullptr) {
        int status = 0;
        const std::string text =
            run(std::string(kPython) + " " + KV_BLUEZ_MOCKCTL + " " + arguments, &status);
        if (out != nullptr) {
            *out = text;
        }
        return status == 0;
    }
    // Adds a bridge; its device path.
    std::string bridge(const std::string& address, const std::string& name,
                       const std::string& options = "") {
        std::string out;
        if (!ctl("bridge " + address + " '" + name + "' " + options, &out)) {
            ADD_FAILURE() << "the mock bridge was not added: " << out;
            return {};
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
            out.pop_back();
        }
        return out;
    }
    // As bluetoothd brings back a device it forgot: the bridge appears (complete) as soon as
    // hci0's discovery is asked for once more. Returns once the mock waits for that; what is
    // still waiting is stopped with the mock.
    void bridgeOnNextDiscovery(const std::string& address, const std::string& name) {
        const std::string ready =
            std::string(KV_BLUEZ_LOG_DIR) + "/ready-" + std::to_string(getpid()) + "-" + address;
        std::remove(ready.c_str());
        const std::string count =
            std::to_string(calls("/org/bluez/hci0", "StartDiscovery").size() + 1);
        background.push_back(
            spawn({kPython, KV_BLUEZ_MOCKCTL, "bridge-on-discovery", address, name, count, ready},
                  std::string(KV_BLUEZ_LOG_DIR) + "/mockctl-" + std::to_string(getpid()) + ".log"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(access(ready.c_str(), F_OK), 0) << "mockctl.py bridge-on-discovery did not start";
    }
    // The lines of mockctl.py's calls command.
    std::vector<std::string> calls(const std::string& path, const std::string& method) {
        std::string out;
        ctl("calls " + path + " " + method, &out);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(out.substr(start, end - start));
        }
        return lines;
    }

private:
    pid_t pid = -1;
    std::vector<pid_t> background;
};

// Waits (bounded: failing tests end, passing ones never wait this long) until the test holds.
inline bool eventually(const std::function<bool()>& test,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace bluezTest
