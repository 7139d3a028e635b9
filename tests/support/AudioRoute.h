#pragma once
// Points the audio session's route, for one test, at ALSA's `file` plugin over `null` (the exact bytes land in a
// file) or at an in-process test PCM, paced fast; restores the session when it goes. Header-only.
#include "platform/session/AudioSession.h"

#include "tests/support/AlsaTestPcm.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

class SessionRoute
{
public:
    explicit SessionRoute(double speed = 32.0) { session::AudioSession::sharedInstance().setPacingSpeed(speed); }
    ~SessionRoute()
    {
        session::AudioSession& s = session::AudioSession::sharedInstance();
        s.setOutputPcmFactory(nullptr, "");
        s.setAlsaConfiguration("");
        s.setOutputDeviceName("");
        s.setPacingSpeed(1.0);
        s.setPreferredSampleRate(0.0);
        s.setPreferredIOBufferDuration(0.0);
    }
    SessionRoute(const SessionRoute&) = delete;
    SessionRoute& operator=(const SessionRoute&) = delete;

    /// ALSA's file plugin over null, writing to captureFile().
    void capture()
    {
        session::AudioSession& s = session::AudioSession::sharedInstance();
        ASSERT_TRUE(s.setAlsaConfiguration(captureConfiguration(captureFile())));
        s.setOutputDeviceName(kCapturePcm);
    }
    /// ALSA's file plugin over null keeping a record of every configuration it is given (recordingConfiguration):
    /// what is played under each lands in captureFile(), one after the other; configurations() lists them.
    void recordingCapture()
    {
        session::AudioSession& s = session::AudioSession::sharedInstance();
        ASSERT_TRUE(s.setAlsaConfiguration(recordingConfiguration(captureFile(), recordFile())));
        s.setOutputDeviceName(kCapturePcm);
    }
    std::filesystem::path recordFile() const { return temp.file("configurations.txt"); }
    std::vector<PcmConfiguration> configurations() const { return readConfigurations(recordFile()); }
    /// An in-process PCM governed by the returned state, under the given port name: clockless (the unit paces it)
    /// unless the state is made clocked before the unit opens it. Opening it fails with -ENODEV while failOpens is
    /// above 0 (each failure counts it down).
    std::shared_ptr<TestPcmState> testPcm(const std::string& portName = "Test PCM")
    {
        auto state = std::make_shared<TestPcmState>();
        auto failures = failOpens;
        session::AudioSession::sharedInstance().setOutputPcmFactory(
            [state, failures](session::OutputPcm& out) {
                if (failures->load() > 0) {
                    --*failures;
                    return -ENODEV;
                }
                out.clockless = !state->clocked;
                return openTestPcm(state, &out.pcm);
            },
            portName);
        return state;
    }
    std::filesystem::path captureFile() const { return temp.file("capture.raw"); }
    std::vector<uint8_t> captured() const { return readBytes(captureFile()); }

    std::shared_ptr<std::atomic<int>> failOpens = std::make_shared<std::atomic<int>>(0);

private:
    TempDir temp;
};

} // namespace testsupport
