/*
 * Serves two page commands from the table filled in the constructor. An unlink goes one of two
 * ways, chosen by the origin of the command: a peer's request only removes the pedal here, while
 * any other is first sent over a pipe and touches the local pedal only after the send succeeded.
 * Both ways end in the same bounded loop, which reaches the preset through the functions of
 * signalPath_.
 */
#include "src/AudioProcessor/Ipc/IPCNativeCommandHandler.h"

#include <algorithm>

#include "src/AudioProcessor/Ipc/QzIPCComm.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {

void onUpdateZorvPedal(NativeContext& context) {
    if (context.webview != nullptr)
        context.webview->evaluateJavaScriptQuietly("Native.onNativeNotify('onUpdateZorvPedal')");
}

}  // namespace

IPCNativeCommandHandler::IPCNativeCommandHandler(SignalPath signalPath) : signalPath_(std::move(signalPath)) {
    commandMap_.emplace("UnlinkPedal", [this](NativeContext& context) { unlinkPedal(context); });
    commandMap_.emplace("onUpdateZorvPedal", onUpdateZorvPedal);
}

void IPCNativeCommandHandler::unlinkPedal(NativeContext& context) const {
    const Json::Value& target = zorv::native::member(context.parameter, "notifyToPlugin");
    if (target.isNull())
        return;
    const std::optional<std::string> pedalId = zorv::native::tryText(context.parameter, "pedalId");

    if (context.origin == CommandOrigin::peer) {
        qzLog(__FILE__, __LINE__, "UnlinkPedal from another instance: removed here, not sent on");
        if (pedalId)
            removePedal(*pedalId);
        return;
    }

    const std::string pipeName = zorv::native::readText(target);
    Json::Value message(Json::objectValue);
    message["cmd"] = "IPC.UnlinkPedal";
    // The whole parameter is passed on, "notifyToPlugin" included: the receiver runs this same
    // method, and its null check would end the command without that member.
    message["param"] = context.parameter;
    const std::string text = zorv::native::styledJsonText(message);

    QzIPCClient client(pipeName);
    const bool sent = client.send(text);
    if (sent) {
        qzLog(__FILE__, __LINE__, "send the message: %s to plugin: %s success.", text.c_str(), pipeName.c_str());
        if (pedalId)
            removePedal(*pedalId);
    } else {
        qzLog(__FILE__, __LINE__, "send the message: %s to plugin: %s failure!", text.c_str(), pipeName.c_str());
    }
    // The answer tells of the send alone: it is true also when no pedal here had the id.
    context.result = Json::Value(sent);
}

void IPCNativeCommandHandler::removePedal(const std::string& pedalId) const {
    SPIndex position = signalPath_.findFxPosition(pedalId);
    if (!position.isValid())
        return;
    // Found once, so there is at least one effect to remove.
    const int bound = std::max(1, signalPath_.countEffects());
    // With 3 effects and 2 matching copies, the search fails after the second removal and the loop
    // ends at removed == 2. If removals do nothing, the loop stops at removed == 3.
    for (int removed = 0; position.isValid(); ++removed) {
        if (removed == bound) {
            qzLog(__FILE__, __LINE__,
                  "[ERROR] UnlinkPedal: pedal %s still found at (%d, %d) after %d removals; stopped removing",
                  pedalId.c_str(), position.section, position.row, removed);
            return;
        }
        signalPath_.removeFxAt(position);
        position = signalPath_.findFxPosition(pedalId);
    }
}
