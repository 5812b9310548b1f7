#include "dsp/InlineLadder.h"

#include <gtest/gtest.h>

using namespace brakka;

TEST (InlineLadder, SteppedBySampleMatchesJuceProcessToTheBit)
{
    // Each mode, with the cutoff, resonance and drive moved between blocks so
    // the glides are caught mid-way, on two channels carrying different signals.
    using Mode = juce::dsp::LadderFilterMode;

    for (const auto mode : { Mode::LPF12, Mode::HPF12, Mode::BPF12, Mode::LPF24, Mode::HPF24, Mode::BPF24 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << (int) mode);
        juce::dsp::LadderFilter<float> reference;
        InlineLadder inlined;
        const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };

        for (auto* f : { static_cast<juce::dsp::LadderFilter<float>*> (&reference),
                         static_cast<juce::dsp::LadderFilter<float>*> (&inlined) })
        {
            f->setMode (mode);
            f->prepare (spec);
        }

        juce::Random random (5);
        juce::AudioBuffer<float> a (2, 256), b (2, 256);

        for (int block = 0; block < 40; ++block)
        {
            const auto cutoff = 20.0f + random.nextFloat() * 15000.0f;
            const auto resonance = random.nextFloat();
            const auto drive = 1.0f + random.nextFloat() * 4.0f;

            for (auto* f : { static_cast<juce::dsp::LadderFilter<float>*> (&reference),
                             static_cast<juce::dsp::LadderFilter<float>*> (&inlined) })
            {
                f->setCutoffFrequencyHz (cutoff);
                f->setResonance (resonance);
                f->setDrive (drive);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    a.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            b.makeCopyOf (a);
            juce::dsp::AudioBlock<float> blockA (a);
            reference.process (juce::dsp::ProcessContextReplacing<float> (blockA));

            for (int i = 0; i < 256; ++i)
            {
                inlined.advance();

                for (int ch = 0; ch < 2; ++ch)
                    b.setSample (ch, i, inlined.filter (b.getSample (ch, i), (size_t) ch));
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << "block " << block << ", sample " << i;
        }
    }
}
