/*
 * Writes small sound files with libsndfile, passes them to KSReadAudioFileData and checks either
 * the size, format and rate it returns or that it returns null. A parameter table pairs file names
 * with contents. The failure tests then use garbage, a truncated FLAC and headers that claim more
 * sound than follows. The reader says why it failed on standard output, so readCapturing collects
 * that text for the tests that must tell a short read from a length that is too long. A buffer
 * that does come back belongs to the caller and is released with free.
 */
#include "kumo/audio/ios/KSAudioFileReader.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using audiotest::fs::path;

// One row of the table. The name supplies the extension the reader sees, while sndfileFormat
// decides what is really inside, and some rows make the two disagree on purpose. In rows with
// readable false the last two fields are not looked at and stay 0.
struct ReadCase {
    const char* name;
    int sndfileFormat;
    int channels;
    bool readable;
    ALenum format;
    int bytesPerFrame;
};

class KSAudioFileReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KSAudioFileReaderTest, ReadsByExtensionAndLayout) {
    const ReadCase& c = GetParam();
    const path file = audiotest::scratch() / c.name;
    audiotest::Tone tone;
    tone.channels = c.channels;
    tone.sampleRate = 22050;
    tone.seconds = 0.1;
    ASSERT_TRUE(audiotest::writeTone(file, c.sndfileFormat, tone));
    // Starts at a size no successful read can report, so the check below passes only if the reader
    // stored one.
    ALsizei size = -1;
    ALenum format = 0;
    ALsizei rate = 0;
    void* data = KSReadAudioFileData(file.string(), &size, &format, &rate);
    if (!c.readable) {
        EXPECT_EQ(data, nullptr);
        return;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(rate, 22050);
    // 0.1 s at 22050 Hz is 2205 frames: 4410 bytes as 16-bit mono, 8820 as 16-bit stereo. Sources
    // in float, 24-bit or Vorbis are expected at 2 bytes per sample too, because they come back
    // converted to 16 bits.
    EXPECT_EQ(size, 2205 * c.bytesPerFrame);
    std::free(data);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KSAudioFileReaderTest,
    ::testing::Values(ReadCase{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
                      ReadCase{"b.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, true, AL_FORMAT_STEREO8, 2},
                      ReadCase{"noextension", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 4},
                      // A PCM-only name must hold plain PCM; the converter takes everything else.
                      ReadCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 0, 0},
                      ReadCase{"float.caf", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, true, AL_FORMAT_MONO16, 2},
                      ReadCase{"pcm24.mp3", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, true, AL_FORMAT_STEREO16, 4},
                      ReadCase{"music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, true, AL_FORMAT_STEREO16, 4},
                      ReadCase{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 2},
                      ReadCase{"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, false, 0, 0},
                      ReadCase{"three.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 3, false, 0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // GoogleTest allows only letters, digits and underscores here, so "a.wav" becomes "a_wav".
        // Two file names that differ only in punctuation would collide. The cast keeps
        // std::isalnum from receiving a negative char, which is undefined.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// Reads a file that should fail; what the reader logged goes to `output`.
void* readCapturing(const path& file, std::string* output) {
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    // The capture has to begin before the read and end right after it, since GoogleTest supports
    // one stdout capture at a time.
    testing::internal::CaptureStdout();
    void* data = KSReadAudioFileData(file.string(), &size, &format, &rate);
    *output = testing::internal::GetCapturedStdout();
    return data;
}

TEST(KSAudioFileReaderFailureTest, GarbageAndMissingFilesGiveNothing) {
    const path garbage = audiotest::scratch() / "garbage.wav";
    // These bytes have no RIFF signature, so the .wav name promises something that the contents do
    // not keep.
    audiotest::writeBytes(garbage, std::string(4096, '\x5a'));
    const path empty = audiotest::scratch() / "empty.ogg";
    audiotest::writeBytes(empty, "");
    for (const path& file : {garbage, empty, audiotest::scratch() / "missing.wav", path("")}) {
        ALsizei size = 0;
        ALenum format = 0;
        ALsizei rate = 0;
        EXPECT_EQ(KSReadAudioFileData(file.string(), &size, &format, &rate), nullptr) << file;
    }
}

TEST(KSAudioFileReaderFailureTest, ShortReadIsReportedAsSuch) {
    // A FLAC file keeps its length in its header: cut off, it holds fewer frames than it says.
    const path file = audiotest::scratch() / "cut.flac";
    audiotest::Tone tone;
    tone.seconds = 1.0;
    ASSERT_TRUE(audiotest::writeTone(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone));
    // Half the file still holds the whole header and the first frames, so opening it works and the
    // shortage shows only while decoding.
    audiotest::fs::resize_file(file, audiotest::fs::file_size(file) / 2);
    std::string output;
    EXPECT_EQ(readCapturing(file, &output), nullptr);
    EXPECT_NE(output.find("short read"), std::string::npos) << output;
}

// A FLAC file of 0.1 s whose header claims `frames` frames (its 36-bit total-samples field).
path flacClaiming(const std::string& name, uint64_t frames) {
    const path file = audiotest::scratch() / name;
    audiotest::Tone tone;
    tone.seconds = 0.1;
    EXPECT_TRUE(audiotest::writeTone(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, tone));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(0, 4), "fLaC");
    // The field begins in the low four bits of byte 21, whose high four bits belong to the sample
    // size and must survive, and goes on through bytes 22 to 25, highest byte first. For
    // 200,000,000 frames (0x0BEBC200) the low bits become 0 and the four bytes 0B EB C2 00.
    bytes[21] = static_cast<char>((bytes[21] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(22 + i)] = static_cast<char>((frames >> (24 - 8 * i)) & 0xFF);
    }
    audiotest::writeBytes(file, bytes);
    return file;
}

TEST(KSAudioFileReaderFailureTest, AClaimedLengthIsCappedAndNotAllocatedBeforeItIsRead) {
    const struct {
        uint64_t frames;
        const char* message;
    } cases[] = {
        {(1ULL << 36) - 1, "too long"},  // far more than a buffer holds
        {200'000'000, "too long"},       // 400 MB of samples: past the cap
        {60'000'000, "short read"},      // 120 MB, under the cap: read, not reserved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const path file = flacClaiming("claims.flac", c.frames);
        // VmPeak is a high-water mark that never falls, so it would show even a large buffer that
        // the reader allocated and freed again before returning.
        const long before = audiotest::memoryKiB("VmPeak");
        std::string output;
        EXPECT_EQ(readCapturing(file, &output), nullptr);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_LT(audiotest::memoryKiB("VmPeak") - before, 32 * 1024) << "memory was set aside for the claim";
    }

    // Plain samples are counted against the bytes there are: a WAV claiming 100 MB of
    // samples in a file of 1000 gives those 1000.
    const std::string wav = audiotest::wavHeader(100'000'000, 44100) + std::string(1000, '\x10');
    const path file = audiotest::scratch() / "claims.wav";
    audiotest::writeBytes(file, wav);
    const long before = audiotest::memoryKiB("VmPeak");
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    void* data = KSReadAudioFileData(file.string(), &size, &format, &rate);
    EXPECT_NE(data, nullptr);
    // 1000 bytes are 500 mono frames of 16 bits; the size follows the bytes present and not the
    // 100,000,000 in the header.
    EXPECT_EQ(size, 1000);
    EXPECT_LT(audiotest::memoryKiB("VmPeak") - before, 32 * 1024);
    std::free(data);
}

}  // namespace
