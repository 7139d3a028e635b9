/*
 * Checks that an internal error, given as an index into a fixed table, reaches the installed
 * receiver at most once per run, whichever thread reports it. An index is looked up in the table
 * and handed to the receiver as a name and a code, which the recorder stores for the assertions.
 * The receiver and the set of indices already reported are shared by the whole process, so a test
 * has to clear the set and install its own receiver before it reports. Both are cleared again at
 * the end, since a leftover would silence or misdirect the next test.
 */
#include "platform/services/InternalErrorReport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Collects what reaches the receiver; callable from several threads.
class RecordingReceiver
{
public:
    void operator()(const std::string& name, int32_t code)
    {
        std::lock_guard<std::mutex> guard(mutex);
        reports.emplace_back(name, code);
    }
    // Returns a copy made under the lock, so the assertions can walk it without holding the mutex.
    std::vector<std::pair<std::string, int32_t>> taken()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return reports;
    }
    // The closure holds a bare pointer to this recorder, so the recorder must stay in place and
    // alive for as long as the closure is installed.
    InternalErrorReceiver function()
    {
        return [this](const std::string& name, int32_t code) { (*this)(name, code); };
    }

private:
    std::mutex mutex;
    std::vector<std::pair<std::string, int32_t>> reports;
};

// Installs a recording reporter and forgets earlier reports for the length of a test.
class InternalErrorReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An index spent by an earlier test would be dropped silently here, so the set is cleared
        // before anything is reported.
        resetInternalErrorReportsForTesting();
        setInternalErrorReceiver(recorder.function());
    }
    void TearDown() override
    {
        // Runs before the recorder member is destroyed, so the installed closure never outlives
        // the object it points to.
        setInternalErrorReceiver(nullptr);
        resetInternalErrorReportsForTesting();
    }
    RecordingReceiver recorder;
};

} // namespace

TEST(InternalErrorTable, Rows)
{
    struct Row {
        int index;
        const char* name;
        int32_t code;
    };
    const Row rows[] = {{0, "test.test", 15105523},
                        {1, "device.open_failed", 767473505},
                        {2, "device.au_create_failed", -1597692948},
                        {3, "cache.read", -1417043902},
                        {4, "cache.parse", 1390420465}};
    for (const auto& r : rows) {
        const InternalErrorEntry* e = internalErrorEntry(r.index);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, r.name);
        EXPECT_EQ(e->code, r.code);
    }
    // Valid indices run from 0 to 4; the neighbours on both sides give null instead of a row.
    EXPECT_EQ(internalErrorEntry(-1), nullptr);
    EXPECT_EQ(internalErrorEntry(5), nullptr);
}

using InternalErrorReport = InternalErrorReportFixture;

TEST_F(InternalErrorReport, CacheParseIsReportedOncePerRun)
{
    reportInternalErrorOnce(4);
    reportInternalErrorOnce(4);
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "cache.parse");
    EXPECT_EQ(reports[0].second, 1390420465);
}

TEST_F(InternalErrorReport, EachIndexOnceAndOutOfRangeIgnored)
{
    // -1, 5 and 100 lie outside the table, and the second 3 and 0 are repeats. That leaves 0, 1,
    // 2, 3, 4 in call order, so the position in reports equals the index.
    for (int i : {-1, 0, 1, 2, 3, 4, 5, 100, 3, 0})
        reportInternalErrorOnce(i);
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0].first, "test.test");
    EXPECT_EQ(reports[2].second, -1597692948);
    EXPECT_EQ(reports[4].first, "cache.parse");
}

TEST_F(InternalErrorReport, ADroppedReportStillCountsAsReported)
{
    // A receiver that fails (no network) drops the report; the index is not retried in this run.
    setInternalErrorReceiver([](const std::string&, int32_t) { throw std::runtime_error("offline"); });
    EXPECT_NO_THROW(reportInternalErrorOnce(3));
    // With a working receiver back in place, silence can only mean that index 3 was used up by the
    // failed attempt.
    setInternalErrorReceiver(recorder.function());
    reportInternalErrorOnce(3);
    EXPECT_TRUE(recorder.taken().empty());
}

TEST_F(InternalErrorReport, WithoutReceiverTheReportIsDroppedAndCounted)
{
    setInternalErrorReceiver(nullptr);
    EXPECT_NO_THROW(reportInternalErrorOnce(1));
    setInternalErrorReceiver(recorder.function());
    reportInternalErrorOnce(1);
    // Index 2 is the control: it arrives, so the recorder is live and index 1 is missing because
    // it was already counted.
    reportInternalErrorOnce(2);
    const auto reports = recorder.taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "device.au_create_failed");
}

TEST(InternalErrorReportThreads, ConcurrentCallersReportEachIndexOnce)
{
    resetInternalErrorReportsForTesting();
    RecordingReceiver recorder;
    setInternalErrorReceiver(recorder.function());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            // Each thread starts at its own offset, for example t = 7 at 7 % 5 = 2, so 1600 calls
            // compete for five indices.
            for (int round = 0; round < 200; ++round)
                reportInternalErrorOnce((t + round) % internalErrorCount);
        });
    }
    for (auto& th : threads)
        th.join();
    auto reports = recorder.taken();
    EXPECT_EQ(reports.size(), static_cast<size_t>(internalErrorCount));
    // The total alone could hide one index reported twice and another lost, so the reports are
    // also counted per name.
    std::vector<int> counts(internalErrorCount, 0);
    for (const auto& r : reports)
        for (int i = 0; i < internalErrorCount; ++i)
            if (r.first == internalErrorEntry(i)->name)
                ++counts[static_cast<size_t>(i)];
    for (int c : counts)
        EXPECT_EQ(c, 1);
    // There is no fixture here, and the recorder is a local, so its closure must be removed before
    // the function returns.
    setInternalErrorReceiver(nullptr);
    resetInternalErrorReportsForTesting();
}
