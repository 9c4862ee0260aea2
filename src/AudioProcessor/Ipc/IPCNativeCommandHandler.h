#pragma once

#include <functional>
#include <string>

#include "import/vesk_integration/AudioProcessor/SPIndex.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandHandler.h"

// The page's "IPC" commands: telling another instance to drop a designed
// pedal that the user unlinked here, and the notification that a designed
// pedal changed.
//
//   "UnlinkPedal"        {"notifyToPlugin": pipe name, "pedalId": id}
//                        sends {"cmd": "IPC.UnlinkPedal", "param": <the same>}
//                        to that pipe; once it went, removes every designed
//                        pedal of that id here. Answers whether it went.
//   "onUpdateZorvPedal"  runs "Native.onNativeNotify('onUpdateZorvPedal')".
//
// An "UnlinkPedal" that another instance sent (origin peer) removes the
// pedal here and sends nothing on: every instance serves "ZORV FX", the
// sender's own too, so passing it on would send it round for ever.
class IPCNativeCommandHandler final : public NativeCommandHandler {
public:
    // What the handler uses of the current-preset model: finding and
    // removing, and the number of effects, which bounds the removals.
    struct SignalPath {
        // The first designed pedal whose model carries the id; no position
        // ((-1, -1)) when there is none.
        std::function<SPIndex(const std::string& pedalId)> findFxPosition;
        // Removes the effect at the position.
        std::function<void(SPIndex position)> removeFxAt;
        // How many effects the signal path holds. No more copies can be
        // removed than there were effects before the first removal: a loop
        // that gets there has met a removal that did not take, and stops.
        std::function<int()> countEffects;
    };

    explicit IPCNativeCommandHandler(SignalPath signalPath);

private:
    void unlinkPedal(NativeContext& context) const;
    void removePedal(const std::string& pedalId) const;

    SignalPath signalPath_;
};
