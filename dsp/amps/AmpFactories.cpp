/*
 * Binds each fixed amplifier class to the text id it is registered under, one add call per class
 * on the registry the caller passes in. The model headers are included because add takes the class
 * itself as its template argument, so a new model needs both its include and its line here. The
 * function keeps no state of its own.
 */
#include "dsp/amps/AmpFactories.h"

#include "dsp/amps/ampAC30TB.h"
#include "dsp/amps/ampAD30.h"
#include "dsp/amps/ampBassman.h"
#include "dsp/amps/ampBogner.h"
#include "dsp/amps/ampDeluxe57.h"
#include "dsp/amps/ampDeluxe65.h"
#include "dsp/amps/ampDrZ.h"
#include "dsp/amps/ampENGL.h"
#include "dsp/amps/ampEVH.h"
#include "dsp/amps/ampGurus.h"
#include "dsp/amps/ampHiwatt103.h"
#include "dsp/amps/ampJC120.h"
#include "dsp/amps/ampJCM800.h"
#include "dsp/amps/ampJCM900.h"
#include "dsp/amps/ampLaneyGH50.h"
#include "dsp/amps/ampMatchlessDC30.h"
#include "dsp/amps/ampPlexi.h"
#include "dsp/amps/ampPoweramp.h"
#include "dsp/amps/ampRectifier.h"
#include "dsp/amps/ampRedhead.h"
#include "dsp/amps/ampTwin.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpFactories(FxRegistry& registry) {
    registry.add<ampJCM800>("JCM800");
    registry.add<ampJCM900>("JCM900");
    registry.add<ampPlexi>("Plexi");
    // The id is free text, independent of the class name, and may hold a space; code that asks for
    // this model must use this exact spelling.
    registry.add<ampAC30TB>("AC Boost");
    registry.add<ampHiwatt103>("Hiwatt103");
    registry.add<ampLaneyGH50>("LaneyGH50");
    registry.add<ampMatchlessDC30>("MatchlessDC30");
    // These three ids leave out the class's own word, so search by class as well as by id.
    registry.add<ampGurusCrunch>("CrunchChannel");
    registry.add<ampGurusSexy>("SexyChannel");
    registry.add<ampGurusClean>("LeadChannel");
    registry.add<ampEVH>("EVH");
    // A variant is a class of its own with its own id, not a setting of the base model; its
    // capitals differ from "EVH" above.
    registry.add<ampEVHMarrik>("EvhMarrik");
    registry.add<ampTwin>("Twin");
    registry.add<ampTwinYarvo>("TwinYarvo");
    registry.add<ampDeluxe65>("Deluxe65");
    registry.add<ampJC120>("RolandJC120");
    registry.add<ampJC120Tellan>("JC120Tellan");
    registry.add<ampDeluxe57>("Deluxe57");
    registry.add<ampBassman>("Bassman");
    registry.add<ampRedhead>("RedHead");
    registry.add<ampPoweramp>("PowerAmp");
    registry.add<ampAD30>("OrangeAD30");
    registry.add<ampRectifier>("Rectifier");
    registry.add<ampRectifierYarvo>("RectifierYarvo");
    registry.add<ampENGL>("ENGL");
    registry.add<ampENGLMarrik>("ENGLMarrik");
    registry.add<ampENGLTellan>("ENGLTellan");
    registry.add<ampBogner>("Bogner");
    registry.add<ampDrZ>("DrZ");
}

}  // namespace DSPLib
