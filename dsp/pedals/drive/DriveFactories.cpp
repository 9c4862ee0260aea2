#include "dsp/pedals/drive/DriveFactories.h"

#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerDriveFactories(FxRegistry& registry) { static_cast<void>(registry); }

}  // namespace DSPLib
