// Arbitrary bytes as an inbound packet file: open it, read every message, close it.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "platform/file_ops.h"
#include "transport/packets/packet_reader.h"

namespace {

// The string is built on the first call, which comes before the exit handler is registered, so it
// is destroyed only after that handler has used it.
std::string& workDir() {
    static std::string dir;
    return dir;
}

ConfigRecord fuzzConfig() {
    ConfigRecord config{};
    config.akaList[0] = {{2, 5020, 999, 0}, 0};
    config.akaList[1] = {{2, 5020, 999, 7}, 31999};
    config.akaList[2] = {{1, 280, 2, 0}, 0};
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the directory
    // it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "packet-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    workDir() = pattern;
    std::atexit([] { std::filesystem::remove_all(workDir()); });
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // the reader's console lines
    configureLog({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ConfigRecord config = fuzzConfig();
    static NodeRecord node = [] {
        NodeRecord n{};
        n.node = {2, 5020, 1, 0};
        n.packetPwd.set("SECRET");
        return n;
    }();
    // The reader, like node and message, lives across inputs, so state left by one input meets the
    // next. The lookup knows a single node, 2:5020/1.0, and the pointer it hands out stays valid
    // because node is static.
    static PacketReader reader(config,
                               [](const FtnAddress& a) -> NodeRecord* { return a == node.node ? &node : nullptr; });
    static MessageRecord message(45);

    const std::string path = workDir() + "/in.pkt";
    {
        // The inner scope ends the file's life before the reader opens the same path, and
        // truncation drops the bytes of a longer earlier input.
        File file = File::opened(path, kOpenWrite | kOpenCreate | kOpenTruncate);
        if (!file || !file.writeFully(data, size) || !file.close()) std::abort();
    }
    if (reader.openPacket(path, PacketTrust::checked) == kPacketOk) {
        while (reader.readPackedMessage(message) == 0) {
            // Aborting turns a broken text limit into a crash the fuzzer can report.
            if (message.text.size() > message.textLimit()) std::abort();
        }
        reader.closePacket();
    }
    // The error_code overload keeps a missing file from throwing.
    for (const char* suffix : {"", ".error", ".wrong_destination", ".wrong_password"}) {
        std::error_code ec;
        std::filesystem::remove(path + suffix, ec);
    }
    return 0;
}
