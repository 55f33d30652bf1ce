// PLM objects that are broken on purpose, to test how their users fail. Each function
// answers the object's QORBaseUnknown with one reference. For tests only; not installed.
#pragma once

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"

namespace QORPLMTestObjects {

// An object that is no reference, occurrence or instance.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakePlainObject();
// A reference without the component interface.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeReferenceWithoutComponent();
// A reference whose component gives no identificator.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeComponentWithoutIdentificator();
// A reference whose identificator cannot tell its physical identifier.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeReferenceWithFailingIdentificator();

}  // namespace QORPLMTestObjects
