/*
 * Takes frames off the front of the input one by one and decodes each, the rest of one round being
 * the next round's input.
 */
#include "FuzzInput.h"
#include "config/BuildSettings.h"
#include "gate/GateLink.h"
#include "gate/MessageCoder.h"

// What a login gate sends: frames split out of the byte stream, then each
// frame's header and text decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    static const gate::SixBitCodec codec(settings.GateAlphabet);
    static const gate::MessageCoder coder(codec, settings.GateDefaultPassword);
    QByteArray rest = fuzzBytes(data, size).toByteArray();
    // The limit of 64 frames bounds the time one input takes.
    for (int frames = 0; frames < 64; ++frames) {
        const auto split = gate::GateLink::SplitGateFrame(rest);
        FUZZ_CHECK(split.rest.size() <= rest.size());
        if (!split.frame)
            break;
        const QByteArray& frame = *split.frame;
        coder.DecodeMessage(frame.left(gate::MessageCoder::kHeaderTextSize));
        codec.DecodeString(frame.mid(gate::MessageCoder::kHeaderTextSize));
        // A rest that did not shrink would only give the same split again.
        if (split.rest.size() == rest.size())
            break;
        rest = split.rest;
    }
    return 0;
}
