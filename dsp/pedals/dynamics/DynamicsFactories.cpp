#include "dsp/pedals/dynamics/DynamicsFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/FxBassComp.h"
#include "dsp/pedals/dynamics/FxBassEQ.h"
#include "dsp/pedals/dynamics/FxBlueComp.h"
#include "dsp/pedals/dynamics/FxBlueCompVesk.h"
#include "dsp/pedals/dynamics/FxComp.h"
#include "dsp/pedals/dynamics/FxCompRack.h"
#include "dsp/pedals/dynamics/FxEQ10.h"
#include "dsp/pedals/dynamics/FxEQ4.h"
#include "dsp/pedals/dynamics/FxEQ6.h"
#include "dsp/pedals/dynamics/FxHpfPro.h"
#include "dsp/pedals/dynamics/FxLA2AComp.h"
#include "dsp/pedals/dynamics/FxNoiseFilter.h"
#include "dsp/pedals/dynamics/FxNoiseFilterBasic.h"
#include "dsp/pedals/dynamics/FxPostEQ.h"
#include "dsp/pedals/dynamics/FxPreEQ.h"
#include "dsp/pedals/dynamics/FxRedComp.h"
#include "dsp/pedals/dynamics/FxVolume.h"
#include "dsp/pedals/dynamics/FxAutoWah.h"
#include "dsp/pedals/dynamics/FxBassEnvelopeFilter.h"
#include "dsp/pedals/dynamics/FxQtron.h"
#include "dsp/pedals/dynamics/MuTronFilter.h"
#include "dsp/pedals/dynamics/WahPedal.h"
#include "dsp/pedals/dynamics/ToneMatching.h"
#include "dsp/pedals/dynamics/fxBBEOpticalComp.h"
#include "dsp/pedals/dynamics/fxCompressor.h"
#include "dsp/pedals/dynamics/fxEQAttack.h"
#include "dsp/pedals/dynamics/fxGraphicalEQ7.h"
#include "dsp/pedals/dynamics/fxHumReduct.h"
#include "dsp/pedals/dynamics/fxHumReduction.h"
#include "dsp/pedals/dynamics/fxISPDecimatorG.h"
#include "dsp/pedals/dynamics/fxKeeleyComp.h"
#include "dsp/pedals/dynamics/fxLA2ACompVesk.h"
#include "dsp/pedals/dynamics/fxManleyPultecEQ.h"
#include "dsp/pedals/dynamics/fxMixer.h"
#include "dsp/pedals/dynamics/fxNoisegate.h"
#include "dsp/pedals/dynamics/fxNoisegateBasic.h"
#include "dsp/pedals/dynamics/fxNoisegateMarrik.h"
#include "dsp/pedals/dynamics/fxPQ4Tellan.h"
#include "dsp/pedals/dynamics/fxSplitter.h"

namespace DSPLib {

void registerDynamicsFactories(FxRegistry& registry) {
    registry.add<fxNoisegate>("Noisegate");
    registry.add<fxNoisegate>("zorv.noisegate");
    registry.add<fxSplitter>("VESK.Splitter");
    registry.add<fxMixer>("VESK.Mixer");
    // Tone equalisers.
    registry.add<FxEQ4>("VESK.EQ4");
    registry.add<FxEQ6>("VESK.EQ6");
    registry.add<FxEQ10>("VESK.EQ10");
    registry.add<FxBassEQ>("VESK.BassEQ");
    registry.add<FxPreEQ>("PreEQ");
    registry.add<FxPostEQ>("PostEQ");
    registry.add<fxGraphicalEQ7>("GraphicalEQ7");
    registry.add<fxPQ4Tellan>("PQ4Tellan");
    // Hum reducers, hiss filters, bass high-pass, attack and program equalisers.
    registry.add<fxHumReduction>("zorv.humReduction");
    registry.add<fxHumReduct>("VESK.HumReduct");
    registry.add<FxNoiseFilter>("NoiseFilter");
    registry.add<FxNoiseFilterBasic>("VESK.NoiseFilter");
    registry.add<FxHpfPro>("HPFPRObass");
    registry.add<fxEQAttack>("AttackEQ");
    registry.add<fxManleyPultecEQ>("VESK.ManleyEQ");
    // Compressors.
    registry.add<fxCompressor>("Compressor");
    registry.add<FxRedComp>("VESK.RedComp");
    registry.add<FxComp>("VESK.Compressor");
    registry.add<FxBlueComp>("BlueComp");
    registry.add<FxBlueCompVesk>("VESK.BlueComp");
    registry.add<fxKeeleyComp>("VESK.KeeleyComp");
    // Levelling, rack, optical and bass compressors.
    registry.add<FxLA2AComp>("LA2AComp");
    registry.add<fxLA2AComp>("VESK.LA2A");
    registry.add<FxCompRack>("VESK.CompRack");
    registry.add<fxBBEOpticalComp>("VESK.BBEOpticalComp");
    registry.add<FxBassComp>("VESK.BassComp");
    // Further gates and the volume pedal.
    registry.add<fxNoisegateBasic>("VESK.NoiseGate");
    registry.add<fxNoisegateMarrik>("NoisegateMarrik");
    registry.add<fxISPDecimatorG>("VESK.ISPDecimator");
    registry.add<FxVolume>("VESK.Volume");
    // Wahs, the auto-wah and the envelope filters.
    registry.add<FxCryWah>("CryWah");
    registry.add<FxCryWahVesk>("VESK.CryWah");
    registry.add<FxAutoWah>("AutoWah01");
    registry.add<FxBassEnvelopeFilter>("VESK.BassEnvelopeFilter");
    registry.add<FxQtron>("QTron");
    registry.add<FxMuTron>("MuTron");
    registry.add<FxMuTronIII>("VESK.MuTronIII");
    // Tone matching.
    registry.add<ToneMatching>("zorv.toneMatching");
}

}  // namespace DSPLib
