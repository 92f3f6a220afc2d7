#pragma once
// Sound files into sample blocks for OpenAL buffers. Each reader returns a block from the
// C allocator (the caller frees it) or null, with its size in bytes, its OpenAL format and
// its sample rate.

#include <AL/al.h>

#include <string>

/// Files named "*.wav" (any case) or without an extension must be 8-bit or 16-bit
/// little-endian PCM and are read as they are; every other file is converted to 16-bit.
void* KSReadAudioFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);
void* KSReadPcmFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                        ALsizei* outSampleRate);
void* KSReadConvertedFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                              ALsizei* outSampleRate);

/// Asks the mixer for an output rate through the "alcMacOSXMixerOutputRate" extension when
/// the OpenAL implementation has it; otherwise nothing happens.
void KSSetMixerOutputRate(double sampleRate);
