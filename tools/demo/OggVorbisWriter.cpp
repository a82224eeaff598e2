/*
 * Turns interleaved float samples into a complete Ogg Vorbis file. Samples enter the analysis
 * buffer in chunks, come out as blocks, pass the bitrate stage as packets and leave the Ogg stream
 * as pages, which go straight to disk. One Encoder holds the state for the whole call and releases
 * it on every return. The encoder is set up before the output is opened, so refused settings leave
 * an existing file untouched.
 */
#include "tools/demo/OggVorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace demo {
namespace {

// Owns the encoder's state for one file, cleared in reverse order of setup.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Each flag is set right after its init call, so an early return clears only what was set up.
    bool infoReady = false, dspReady = false, blockReady = false, streamReady = false;

    ~Encoder() {
        if (streamReady) ogg_stream_clear(&stream);
        if (blockReady) vorbis_block_clear(&block);
        if (dspReady) vorbis_dsp_clear(&dsp);
        // Needs no flag: the struct starts zeroed, and clearing a zeroed comment frees nothing.
        vorbis_comment_clear(&comment);
        if (infoReady) vorbis_info_clear(&info);
    }
};

// Returns false so that a caller can fail in one statement; a null `error` just drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

void WritePage(std::ofstream& out, const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

} // namespace

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, const OggVorbisSettings& settings,
                    std::string* error) {
    const int channels = settings.channels;
    if (channels < 1 || settings.frequency < 1) return Fail(error, "bad channel count or frequency");

    Encoder enc;
    vorbis_info_init(&enc.info);
    enc.infoReady = true;
    if (vorbis_encode_init_vbr(&enc.info, channels, settings.frequency, settings.quality) != 0)
        return Fail(error, "the encoder does not support these settings");
    vorbis_comment_init(&enc.comment);
    for (const auto& [key, value] : settings.tags) vorbis_comment_add_tag(&enc.comment, key.c_str(), value.c_str());
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0) return Fail(error, "the encoder did not start");
    enc.dspReady = true;
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.blockReady = true;
    ogg_stream_init(&enc.stream, settings.serial);
    enc.streamReady = true;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, std::string("can't open for writing: ") + std::strerror(errno));

    ogg_packet header, headerComment, headerCode;
    // The three header packets must enter the stream in this order, ahead of any audio.
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &headerComment);
    ogg_stream_packetin(&enc.stream, &headerCode);
    ogg_page page;
    // The audio starts on a fresh page, as decoders expect.
    while (ogg_stream_flush(&enc.stream, &page) != 0) WritePage(out, page);

    // Counts whole frames, so leftover samples that don't fill one are dropped: 2051 stereo
    // samples give 1025 frames, sent as 1024, then 1, then the closing 0.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    constexpr std::size_t kChunk = 1024;
    std::size_t done = 0;
    bool endOfStream = false;
    bool allWritten = false;
    while (!endOfStream && !allWritten) {
        const std::size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&enc.dsp, 0); // end of the samples: the last page closes the stream
            allWritten = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            for (std::size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[(done + f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
            done += n;
        }
        // Drains every block that is ready before more samples go in; after the closing 0 this
        // pass also brings out the tail.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            // With no packet passed here, the block has to go through the bitrate calls below to
            // yield its packets.
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) {
                    WritePage(out, page);
                    if (ogg_page_eos(&page)) endOfStream = true;
                }
            }
        }
    }
    // Pushes buffered bytes out first, so that a late write error shows in the stream's state.
    out.flush();
    if (!out) return Fail(error, "write failed");
    return true;
}

} // namespace demo
