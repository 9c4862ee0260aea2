/*
 * Binds the delay and reverb effect classes to string ids in the registry the caller passes in.
 * The template argument picks the class and the string is its id; nothing is kept here.
 */
#include "dsp/pedals/delay/DelayReverbFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/delay/Fx63Spring.h"
#include "dsp/pedals/delay/FxDelayBasic.h"
#include "dsp/pedals/delay/FxDelayEchoTape.h"
#include "dsp/pedals/delay/FxDigitalReverb.h"
#include "dsp/pedals/delay/FxRevbRoom.h"
#include "dsp/pedals/delay/FxRevbRoomSmall.h"
#include "dsp/pedals/delay/FxRevbZORV.h"
#include "dsp/pedals/delay/fxDelayEchoplex.h"
#include "dsp/pedals/delay/fxRCM2RDualSpring.h"

namespace DSPLib {

void registerDelayReverbFactories(FxRegistry& registry) {
    registry.add<FxDelayBasic>("VESK.Delay");
    registry.add<FxRevbRoom>("RevbRoom");
    // Ids need not resemble class names: this one selects the small room, the Desktop id below
    // selects FxRevbZORV.
    registry.add<FxRevbRoomSmall>("zorv.roomControl");
    registry.add<FxRevbZORV>("zorv.roomControlDesktop");
    registry.add<FxDigitalReverb>("VESK.DigitalReverb");
    registry.add<Fx63Spring>("VESK.63Spring");
    registry.add<fxRCM2RDualSpring>("VESK.DualSpring");
    registry.add<FxDelayEchoTape>("VESK.DelayEchoTape");
    registry.add<fxDelayEchoplex>("VESK.Echoplex");
}

}  // namespace DSPLib
