// One player per user: a second instance hands its files to the first over the private runtime socket.
#include "platform/ui/ApplicationHandOff.h"

#include "tests/platform/watchkit/WatchTestSupport.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using platform::ui::ApplicationHandOff;
using watchtest::onRemoteThread;

namespace
{

class ApplicationHandOffThreads : public ::testing::Test
{
protected:
    testsupport::XdgSandbox xdg;
    std::vector<std::vector<std::string>> received;
    ApplicationHandOff primary{[this](const std::vector<std::string>& paths) {
        EXPECT_TRUE(dispatch::isMainThread());
        received.push_back(paths);
    }};
};

} // namespace

TEST_F(ApplicationHandOffThreads, ASecondInstanceHandsItsFilesToTheFirstAsAbsolutePaths)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_EQ(socket, xdg.runtimeDir() / "virelo" / "app.sock");
    std::string error;
    ASSERT_TRUE(primary.serve(socket, &error)) << error;

    const std::string cwd = std::filesystem::current_path().string();
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("/music/" + std::to_string(i) + ".flac");
    const bool handed = onRemoteThread([&] {
        return ApplicationHandOff::handToRunningInstance(socket, {"song.flac", "/abs/dir/../Album"}) &&
               ApplicationHandOff::handToRunningInstance(socket, many);
    });
    ASSERT_TRUE(handed);
    dispatch::runMainQueueUntil([&] { return received.size() >= 4; }, 10.0);
    ASSERT_EQ(received.size(), 4u) << "one call per request of at most 64 paths";
    EXPECT_EQ(received[0], (std::vector<std::string>{cwd + "/song.flac", "/abs/Album"}));
    std::vector<std::string> all;
    for (size_t i = 1; i < received.size(); ++i)
        all.insert(all.end(), received[i].begin(), received[i].end());
    EXPECT_EQ(all, many) << "every path arrives, in order";

    ApplicationHandOff second([](const std::vector<std::string>&) {});
    EXPECT_FALSE(second.serve(socket, &error)) << "the first instance keeps the socket";
}

TEST_F(ApplicationHandOffThreads, WithoutARunningInstanceNothingIsHandedOver)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    std::string error;
    EXPECT_FALSE(ApplicationHandOff::handToRunningInstance(socket, {"/x.flac"}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ApplicationHandOff::handToRunningInstance({}, {"/x.flac"}));
}

TEST_F(ApplicationHandOffThreads, RequestsOfAnotherShapeAreRefusedAndRelativePathsDropped)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_TRUE(primary.serve(socket));
    watchkit::WatchKitClient client;
    ASSERT_TRUE(client.connect(socket));
    const auto wrong = watchtest::request(client, {{"command", platform::PropertyValue("play")}});
    ASSERT_TRUE(wrong.ok);
    EXPECT_EQ(*wrong.body.dictionaryIf()->at("accepted").boolIf(), false);
    platform::PropertyValue::Array mixed{platform::PropertyValue("relative.flac"), platform::PropertyValue(3),
                                         platform::PropertyValue("/ok.flac")};
    const auto reply = watchtest::request(
        client, {{"command", platform::PropertyValue("openFiles")}, {"paths", platform::PropertyValue(mixed)}});
    ASSERT_TRUE(reply.ok);
    dispatch::runMainQueueUntil([&] { return !received.empty(); }, 5.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::vector<std::string>{"/ok.flac"});
}
