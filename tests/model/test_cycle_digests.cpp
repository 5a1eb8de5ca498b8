// Thousands of random models, each driven through a sweep of the controls and cycle times with
// edits between the cycles, compute what the cycle computed when these digests were recorded:
// a change of any output, function value, mix, servo, switch, sequencer or timer state by one
// unit in any cycle changes the digest of its block of models.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "cyclerandom.h"

namespace test_cycle_digests {

using namespace cyclerandom;

namespace {

constexpr int BLOCKS = 40;
constexpr int MODELS_PER_BLOCK = 50;
constexpr int CYCLES = 40;

// The digests of blocks 0..39 (models 50 b .. 50 b + 49).
constexpr uint64_t RECORDED[BLOCKS] = {
    0x597238B6E14A58E0ull, 0xA11B3BDFC4E4BC75ull, 0x7BFD2C3D60135DBCull, 0xBDD95D42B2BB4964ull,
    0xCC50D0873BC30480ull, 0x926FC8A792647C6Full, 0x5D58FC26434AF41Full, 0xADC4407A1AEE3AACull,
    0x048018E3B3CF1411ull, 0x9A9E6D3A0636377Aull, 0xC51E0826EED59535ull, 0x4E6E6EC4BB994B43ull,
    0xF326DF9C7DFD6FA9ull, 0x4EBA68AFDF5993F5ull, 0xAC8468E6CC82CE5Full, 0x4FB9268A12B52D48ull,
    0x530B8C172FD75522ull, 0x50B2A39E9854652Dull, 0xB144618124481809ull, 0xA6202FAD6D442F52ull,
    0x21E7D1E1EFC466B8ull, 0xFBDA158334762B85ull, 0xA9FDA6C83933943Full, 0x70AB504E399E5253ull,
    0xF1908DC702394C77ull, 0x34E672ABB23F0D5Dull, 0x669CE44C1735592Bull, 0x9A0311CB9F77A878ull,
    0x8C4BAC13C4764BD6ull, 0xEBEE5D7941013F90ull, 0xFFC2CABEE6745ED1ull, 0x7C3B7B73B3652036ull,
    0xDAD8DAA7B3A91770ull, 0x14A96C880939D582ull, 0xD89CCE4A5DA11B2Full, 0x651D790A4AB4EB3Cull,
    0x80FEE47EF4836BB6ull, 0x92A363F506300C06ull, 0x45199FB0910DF49Cull, 0x9037CB145CB50EEBull,
};

// One model's run into the digest.
void runModel(uint64_t seed, const Control& controls, Digest& digest)
{
    resetCycleInputs(controls);
    buildRandomModel(seed);
    Rng r(seed ^ 0x5EEDC0DEull);
    Vector<short> out;
    for (int c = 0; c < CYCLES; c++) {
        const short dt = sweepStep(r);
        if (r.chance(8))
            applyEdit(r, static_cast<EditKind>(r.range(0, EDIT_KINDS - 1)));
        config.model.runCycle(dt, out);
        addCycle(digest, config.model, out);
    }
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64 "ull", v);
    return text;
}

}  // namespace

TEST(CycleDigests, RandomModelsComputeWhatWasRecorded)
{
    const Control controls = config.control;
    for (int b = 0; b < BLOCKS; b++) {
        Digest digest;
        for (int i = 0; i < MODELS_PER_BLOCK; i++)
            runModel(static_cast<uint64_t>(b * MODELS_PER_BLOCK + i), controls, digest);
        if (digest.value() != RECORDED[b])
            ADD_FAILURE() << "models " << b * MODELS_PER_BLOCK << ".."
                          << b * MODELS_PER_BLOCK + MODELS_PER_BLOCK - 1 << " give the digest "
                          << hex(digest.value());
    }
    EXPECT_FALSE(modelEditing);
}

}  // namespace test_cycle_digests
