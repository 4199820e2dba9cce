/*
 * Tests the startup sequence: runStartup takes StartupSteps, whose hooks include runOnThread,
 * buildConfig and run. It builds the configuration on a separate thread with a large stack, then
 * hands the configuration to run. Each fatal path ends with status 101 and one fixed line on the
 * error stream. The Config tests check the window description and setting checks of buildConfig,
 * and the last test starts the real host binary with no display.
 */
#include "lib/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace rotaly {
namespace {

// Settings in order: version, API base, release manifest address, then a fourth field that is
// empty here.
BuildSettings goodSettings() {
    return {"1.1.7", "http://127.0.0.1:8787", "https://downloads.example.com/latest.json", ""};
}

// runOnThread is left unset, so runStartup uses its own thread starter. The hook reads its stack
// size from the running thread's attributes. EXPECT_GE allows the system to round the size up.
TEST(Startup, buildsTheConfigurationOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool onOtherThread = false;
    const pthread_t mainThread = pthread_self();
    bool ran = false;
    StartupSteps steps;
    steps.buildConfig = [&]() -> Result<AppConfig> {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        onOtherThread = !pthread_equal(pthread_self(), mainThread);
        return buildConfig(goodSettings());
    };
    steps.run = [&](const AppConfig& config) -> Result<void> {
        ran = true;
        EXPECT_EQ(config.window.label, "main");
        return {};
    };
    std::ostringstream err;
    // Success returns 0 and writes nothing to the error stream.
    EXPECT_EQ(runStartup(steps, err), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onOtherThread);
    EXPECT_GE(stack, kConfigStackBytes);
    EXPECT_EQ(err.str(), "");
}

// Each case fails one step and checks the exit status, the exact message, and whether run was
// reached.
TEST(Startup, stopsWithStatus101AndTheFixedMessageOnEveryFatalPath) {
    const struct {
        const char* label;
        bool threadStarts;
        bool configBuilds;
        bool runs;
        const char* message;
    } cases[] = {
        {"no thread", false, true, true, "unable to create thread with 8MiB stack\n"},
        {"configuration fails", true, false, true,
         "the generated configuration failed during creation: bad setting\n"},
        {"application fails", true, true, false,
         "error while running application: cannot open the display\n"},
    };
    for (const auto& c : cases) {
        bool ran = false;
        StartupSteps steps;
        // Wraps the real runOnThreadWithStack, so only the "no thread" case reports a thread that
        // never started.
        steps.runOnThread = [&](std::size_t size, const std::function<void()>& work) {
            if (!c.threadStarts) return false;
            return runOnThreadWithStack(size, work);
        };
        steps.buildConfig = [&]() -> Result<AppConfig> {
            if (!c.configBuilds) return fail("bad setting");
            return buildConfig(goodSettings());
        };
        steps.run = [&](const AppConfig&) -> Result<void> {
            ran = true;
            if (!c.runs) return fail("cannot open the display");
            return {};
        };
        std::ostringstream err;
        EXPECT_EQ(runStartup(steps, err), 101) << c.label;
        EXPECT_EQ(err.str(), c.message) << c.label;
        // run is reached only after a thread started and the configuration was built.
        EXPECT_EQ(ran, c.threadStarts && c.configBuilds)
            << c.label << ": no window after a failed configuration";
    }
}

// An exception from buildConfig is caught, and its what() text is reported in the same message as
// an ordinary configuration failure.
TEST(Startup, turnsAThrowingConfigurationBuilderIntoTheConfigurationFailure) {
    StartupSteps steps;
    steps.buildConfig = []() -> Result<AppConfig> { throw std::runtime_error("stack exhausted"); };
    steps.run = [](const AppConfig&) -> Result<void> { return {}; };
    std::ostringstream err;
    EXPECT_EQ(runStartup(steps, err), 101);
    EXPECT_EQ(err.str(), "the generated configuration failed during creation: stack exhausted\n");
}

// buildConfig fixes these window values whatever the settings are.
TEST(Config, describesTheOneMainWindow) {
    auto config = buildConfig(goodSettings());
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->productName, "Rotaly Scheduling");
    EXPECT_EQ(config->identifier, "com.rotaly.scheduling");
    EXPECT_EQ(config->entryPage, "index.html");
    EXPECT_EQ(config->window.title, "");
    EXPECT_EQ(config->window.width, 1280);
    EXPECT_EQ(config->window.height, 800);
    EXPECT_EQ(config->window.minWidth, 1024);
    EXPECT_EQ(config->window.minHeight, 600);
    EXPECT_EQ(config->capability.window, "main");
    // Only the length of the launch key is fixed here, not its content.
    EXPECT_EQ(config->launchKey.size(), 20u);
}

// Each refusal's message must contain the phrase naming the faulty setting. An empty API base
// counts as unusable.
TEST(Config, refusesUnusableBuildSettings) {
    const struct {
        const char* label;
        BuildSettings settings;
        const char* problem;
    } cases[] = {
        {"version", {"1.1", "http://127.0.0.1:8787", "", ""}, "is not a semantic version"},
        {"API base", {"1.1.7", "ftp://host", "", ""}, "API base address"},
        {"empty API base", {"1.1.7", "", "", ""}, "API base address"},
        {"manifest",
         {"1.1.7", "https://api.example.com", "file:///tmp/latest.json", ""},
         "release manifest"},
    };
    for (const auto& c : cases) {
        auto config = buildConfig(c.settings);
        ASSERT_FALSE(config.ok()) << c.label;
        EXPECT_NE(config.error().find(c.problem), std::string::npos)
            << c.label << ": " << config.error();
    }
    // An empty manifest address and a prerelease version are both accepted.
    EXPECT_TRUE(buildConfig({"1.1.7-rc.1", "https://api.example.com", "", ""}).ok());
}

// Unsets both display variables, points HOME at a missing folder and disables the session bus, so
// the real binary cannot open a window and must take the run-failure path.
TEST(Executable, stopsWith101WhenThereIsNoDisplay) {
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY HOME=/nonexistent ") +
        "DBUS_SESSION_BUS_ADDRESS=disabled: " + ROTALY_HOST_BINARY + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_NE(output.find("error while running application: cannot open the display"),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace rotaly
