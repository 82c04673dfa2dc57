// libFuzzer target: any record file reads into packets without a fault, and
// the packets written again by the recorder read back with the same bytes, in
// the same order, at times that never go back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "net/inputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Records live in "records/" of the working directory.
    const fs::path dir = fs::temp_directory_path() / ("record_fuzz." + std::to_string(::getpid()));
    fs::create_directories(dir / "records");
    fs::current_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream("records/in.rec", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const auto first = std::make_shared<PacketPlayer>("in.rec");
    {
        PacketRecorder recorder("out.rec");
        for (const PacketPlayer::Packet& packet : first->packets()) {
            if (packet.bytes->size() > InputMessage::BUFFER_MAXSIZE - 8)
                std::abort(); // a line of a file this small cannot hold more
            InputMessage message;
            message.fillBuffer(packet.bytes->data(), uint32_t(packet.bytes->size()));
            recorder.writeReceived(message);
        }
    }
    const auto again = std::make_shared<PacketPlayer>("out.rec");
    if (again->packets().size() != first->packets().size())
        std::abort();
    int64_t last = 0;
    for (size_t i = 0; i < first->packets().size(); ++i) {
        const PacketPlayer::Packet& p = again->packets()[i];
        if (*p.bytes != *first->packets()[i].bytes || p.time < last)
            std::abort();
        last = p.time;
    }
    return 0;
}
