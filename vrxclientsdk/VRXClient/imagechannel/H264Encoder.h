// The H.264 coding of the image channel, through the module "Vemrin".
//
// Load resolves the module's entries (loading the module once more when it
// was absent); Open opens its encoder for the output size, and this object
// owns the handle until it goes. Every block is one whole picture. A refresh
// block is coded as a key frame at the top quality, but for the first
// picture after Open, which goes at the channel's quality; otherwise a key
// frame follows after the key-frame interval. Quality changes reach the encoder
// here, on the encode thread, between pictures.
#pragma once

#include <cstdint>
#include "vrxclientsdk/VRXClient/imagechannel/BlockEncoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/ModuleHandle.h"
#include "vrxclientsdk/VRXClient/imagechannel/codecs/VemrinApi.h"

class H264Encoder : public BlockEncoder {
public:
    // `modules` must outlive this encoder.
    explicit H264Encoder(EncoderModuleSource& modules) : m_modules(modules) {}

    int Load(Logger* logger, std::string* argument) override;
    int Open(int width, int height, int quality, std::string* argument) override;
    long Encode(const Input& in, uint8_t* out, size_t capacity, int* codecError) override;
    // With the module's 4:2:0 entry, the capture thread converts the frame
    // to the encoder's planes itself: the frame is read once and the queue
    // holds 1.5 bytes a pixel instead of 4. The planes are followed by one
    // byte per 16 x 16 cell of the picture (CellBytes, rows of cells top
    // down), non-zero where the picture changed since the encoder last
    // coded it: a kept picture that is updated where blocks changed tells
    // the encoder so (the module's cell entry), which then passes over the
    // rest without searching it. Encode clears the cells of what it coded.
    size_t PreparedBytes(const IMAGE_BLOCK& block) const override;
    void Prepare(const IMAGE_BLOCK& block, uint8_t* out) const override;
    // Converts only the changed rectangle, widened to whole 2 x 2 squares.
    bool PrepareChanged(const IMAGE_BLOCK& block, int x1, int y1, int x2, int y2,
                        uint8_t* out) const override;
    size_t MaxEncodedBytes(size_t inputBytes) const override { return inputBytes; }
    const char* Name() const override { return "H264Encode"; }

    // Once Load found the module's 4:2:0 entry: the group converts each
    // picture once into planes and codes it once for all its channels.
    bool CodesInGroup() const override { return m_encodeI420 != nullptr; }

    // The bytes of the cell map that follows the planes of a width x height picture.
    static size_t CellBytes(int width, int height);

private:
    EncoderModuleSource& m_modules;
    H264EncodeInitFn m_init = nullptr;
    H264EncodeExFn m_encode = nullptr;
    VemrinEncodeI420Fn m_encodeI420 = nullptr;         // null in old modules
    VemrinEncodeI420CellsFn m_encodeCells = nullptr;   // null in old modules
    H264EncodeReconfigQualityFn m_reconfig = nullptr;  // null in old modules
    H264EncodeCloseFn m_close = nullptr;
    ModuleHandle<H264EncodeCloseFn> m_handle;
    int m_quality = 0;  // the quality the encoder runs at
    uint64_t m_lastKeyFrameMs = 0;
    bool m_firstPictureCoded = false;  // since Open
};
