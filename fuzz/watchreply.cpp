// Fuzzes the watch remote's handling of what the player sends: a packet is read as a protocol message and a
// reply body is applied to the player page and to the equaliser page. Invariants: nothing crashes, the slider
// level stays within 0..1, and every table row the equaliser page builds has its row controller.
#include "platform/watchlink/WatchKitProtocol.h"
#include "watch/EQInterfaceController.h"
#include "watch/InterfaceController.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string_view>

using fuzzharness::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto message = watchkit::decodeMessage(text);
    if (!message || message->type != watchkit::MessageType::Reply || message->body.dictionaryIf() == nullptr)
        return 0;
    const watchkit::Dictionary& reply = *message->body.dictionaryIf();

    static InterfaceController* player = [] {
        // The pages live on the message thread, as in the remote: this thread is made it, for the whole run.
        juce::MessageManager::getInstance();
        auto* page = new InterfaceController();
        page->awakeWithContext({});
        return page;
    }();
    player->updateCurrentSongInfo(&reply);
    check(player->masterLevelValue >= 0.0f && player->masterLevelValue <= 1.0f);
    check(player->volumeSlider->value() >= 0.0f && player->volumeSlider->value() <= 1.0f);

    static EQInterfaceController* equalizer = new EQInterfaceController();
    equalizer->applyPresetList(reply);
    for (int64_t row = 0; row < equalizer->eqTable->numberOfRows(); ++row)
        check(equalizer->eqTable->rowControllerAtIndex(row) != nullptr);
    for (int64_t row = -1; row <= equalizer->eqTable->numberOfRows(); ++row)
        (void)equalizer->requestForRow(row);
    return 0;
}
